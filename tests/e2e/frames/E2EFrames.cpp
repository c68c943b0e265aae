/*
 * Decodes captured PNG frames to RGBA, finds the capture that stands for a given frame number, and
 * judges a run's checkpoints by them. CheckE2ECheckpoints drives the rest: for each checkpoint it
 * picks a capture, loads and hashes it, then tests it for a single colour, for likeness to the
 * checkpoint before and, where asked, against a golden picture. It stops at the first failure, so
 * the order of the checks decides which message is reported. Picture comparisons go through
 * E2EImageMismatch, whose share of differing pixels also appears in the messages.
 */
#include "e2e/frames/E2EFrames.h"

#include "Runtime/Graphics/Textures/PNGTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// The caller's image is written only once decoding has succeeded; a file that cannot be opened and
// one that gives no pixels both return false.
bool LoadE2EImage(const std::string& path, E2EImage& image)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    DecodedPNG decoded = DecodePNG(bytes);
    if (decoded.rgba.empty())
        return false;
    image.width = decoded.width;
    image.height = decoded.height;
    image.rgba = std::move(decoded.rgba);
    return true;
}

// Compares each later pixel's red, green and blue with the first pixel's, exactly and without
// alpha. An empty or one-pixel image returns false.
bool E2EImageHasManyColours(const E2EImage& image)
{
    for (size_t at = 4; at + 3 < image.rgba.size(); at += 4)
        for (size_t channel = 0; channel < 3; ++channel)
            if (image.rgba[at + channel] != image.rgba[channel])
                return true;
    return false;
}

double E2EImageMismatch(const E2EImage& a, const E2EImage& b)
{
    // Equal byte counts are not enough: 20x5 and 10x10 hold the same number of bytes. Unlike
    // shapes and empty images count as wholly different.
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size() || a.rgba.empty())
        return 1.0;
    size_t off = 0;
    for (size_t at = 0; at + 3 < a.rgba.size(); at += 4)
        for (size_t channel = 0; channel < 3; ++channel)
            if (std::abs(int(a.rgba[at + channel]) - int(b.rgba[at + channel])) > kE2EChannelTolerance)
            {
                // One channel beyond the tolerance condemns the pixel, and the break keeps it from
                // counting up to three times. A difference equal to the tolerance still passes.
                ++off;
                break;
            }
    return static_cast<double>(off) / static_cast<double>(a.rgba.size() / 4);
}

bool E2EImagesMatch(const E2EImage& a, const E2EImage& b)
{
    return E2EImageMismatch(a, b) <= 1.0 - kE2EMatchingShare;
}

// The dimensions are hashed ahead of the pixels, so shape counts as well as content. The unsigned
// 64-bit product wraps by design, and alpha is included, unlike in the comparisons above.
std::string E2EImageHash(const E2EImage& image)
{
    std::uint64_t hash = 1469598103934665603ull;
    auto add = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    // Shifting takes the low byte first on any host, so the hash does not depend on the machine's
    // byte order.
    for (int value : {image.width, image.height})
        for (int shift = 0; shift < 32; shift += 8)
            add(static_cast<std::uint8_t>(static_cast<unsigned>(value) >> shift));
    for (std::uint8_t byte : image.rgba)
        add(byte);
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Picks the highest number not above the frame, or the lowest one present if all are later. A
// folder that cannot be opened gives an empty range through the error code, and so an empty
// string.
std::string E2ECaptureAtOrBefore(const std::string& folder, long frame)
{
    std::string best, earliest;
    long bestNumber = -1, earliestNumber = -1;
    std::error_code failure;
    for (const auto& entry : std::filesystem::directory_iterator(folder, failure))
    {
        const std::string name = entry.path().filename().string();
        // Six characters of prefix, six digits and four of extension make 16.
        if (name.size() != 16 || name.rfind("frame-", 0) != 0 || entry.path().extension() != ".png")
            continue;
        char* end = nullptr;
        const long number = std::strtol(name.c_str() + 6, &end, 10);
        // Parsing must stop right at the dot: "frame-12ab34.png" stops at offset 8 and is skipped.
        if (end != name.c_str() + 12)
            continue;
        if (number <= frame && number > bestNumber)
        {
            bestNumber = number;
            best = entry.path().string();
        }
        if (earliestNumber < 0 || number < earliestNumber)
        {
            earliestNumber = number;
            earliest = entry.path().string();
        }
    }
    return best.empty() ? earliest : best;
}

namespace
{
std::string Percent(double share)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f %%", share * 100.0);
    return text;
}
} // namespace

E2EFrameFailure CheckE2ECheckpoints(const std::vector<E2ECheckpoint>& checkpoints, const std::string& captures,
                                    const std::string& goldens, bool writeGoldens,
                                    std::vector<E2ECheckpointResult>& results, std::vector<std::string>& written)
{
    results.clear();
    written.clear();
    E2EFrameFailure failure;
    E2EImage previous;
    std::string previousName;
    for (size_t index = 0; index < checkpoints.size(); ++index)
    {
        const E2ECheckpoint& checkpoint = checkpoints[index];
        auto fail = [&](const std::string& why, const std::string& frame) {
            failure.checkpoint = static_cast<int>(index);
            failure.why = "checkpoint " + checkpoint.name + ": " + why;
            failure.frame = frame;
            return failure;
        };
        const std::string frame = E2ECaptureAtOrBefore(captures, checkpoint.frame);
        if (frame.empty())
            return fail("no frame was captured", "(no frame captured)");
        E2EImage image;
        if (!LoadE2EImage(frame, image))
            return fail("the frame does not decode as a PNG", frame);
        // Recorded before the picture is judged, so a checkpoint failing a later check still
        // leaves its frame and hash in the results.
        results.push_back({frame, E2EImageHash(image)});
        if (!E2EImageHasManyColours(image))
            return fail("the frame holds one colour", frame);
        // Only the checkpoint just before is compared, so title, home, title is allowed. Two
        // checkpoints that resolve to the same capture fail here.
        if (index > 0 && E2EImagesMatch(image, previous))
            return fail("the frame does not differ from checkpoint " + previousName + "'s (" +
                            Percent(E2EImageMismatch(image, previous)) + " of its pixels differ)",
                        frame);
        if (checkpoint.golden)
        {
            const std::string golden = (std::filesystem::path(goldens) / (checkpoint.name + ".png")).string();
            if (writeGoldens)
            {
                std::error_code error;
                std::filesystem::create_directories(goldens, error);
                if (!std::filesystem::copy_file(frame, golden, std::filesystem::copy_options::overwrite_existing, error))
                    return fail("cannot write the golden " + golden + ": " + error.message(), frame);
                written.push_back(golden);
            }
            // A golden just written is read back and compared as well, so both modes pass through
            // the same checks.
            E2EImage expected;
            if (!LoadE2EImage(golden, expected))
                return fail("no golden frame " + golden + " (the driver's --write-goldens writes it)", frame);
            if (!E2EImagesMatch(image, expected))
                return fail(Percent(E2EImageMismatch(image, expected)) + " of the pixels differ from the golden " +
                                golden + " by more than " + std::to_string(kE2EChannelTolerance),
                            frame);
        }
        previous = std::move(image);
        previousName = checkpoint.name;
    }
    return failure;
}
