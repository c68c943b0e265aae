// Feeds every saved input of a fuzz target to its entry, as the fuzzer would: a regression of a
// crash the fuzzer once found ends this process the same way.
//   FuzzCorpusReplay TARGET FOLDER...

#include "tests/fuzz/FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s TARGET FOLDER...\n", argv[0]);
        return 2;
    }
    TovakFuzz::Entry entry = nullptr;
    for (TovakFuzz::Target* target = TovakFuzz::Targets(); target != nullptr; target = target->next)
    {
        if (std::strcmp(target->name, argv[1]) == 0)
            entry = target->entry;
    }
    if (entry == nullptr)
    {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }

    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i)
    {
        std::error_code error;
        for (const auto& item : std::filesystem::directory_iterator(argv[i], error))
        {
            if (item.is_regular_file())
                inputs.push_back(item.path());
        }
        if (error)
        {
            std::fprintf(stderr, "cannot list %s: %s\n", argv[i], error.message().c_str());
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty())
    {
        std::fprintf(stderr, "no inputs for %s\n", argv[1]);
        return 1;
    }
    for (const auto& path : inputs)
    {
        // Named before it runs: a crash leaves the culprit as the last line.
        std::printf("%s\n", path.filename().c_str());
        std::fflush(stdout);
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        entry(bytes.data(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
