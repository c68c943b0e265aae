// View IDs and network state on outside bytes: the input read as a received stream by
// NetworkViewID::Read and by a raw and a delta state packer reading every kind (the delta one once
// against an empty record and once against the input as its previous record). Whatever the
// bytes: no crash, no read past the stream, records of the size their values make.
#include "tests/fuzz/FuzzTarget.h"

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Network/StatePacker.h"

#include <string>
#include <vector>

namespace
{
void PackEverything(StatePacker& packer, std::string& text)
{
    bool flag = false;
    int8_t byte = 0;
    int16_t shortValue = 0;
    uint32_t integer = 0;
    float number = 0;
    Vector3f position;
    Quaternionf rotation;
    NetworkViewID viewID;
    packer.PackBool(flag);
    packer.PackByte(byte);
    packer.PackShort(shortValue);
    packer.PackInt(integer);
    packer.PackFloat(number, 1e-5f);
    packer.PackVector3(position, 1e-5f);
    packer.PackQuaternion(rotation, 1e-4f);
    packer.PackViewID(viewID);
    packer.PackString(text);
    TOVAK_FUZZ_CHECK(text.size() <= 4095);
}
} // namespace

TOVAK_FUZZ_TARGET(network_state)
{
    {
        BitStream stream(data, size);
        while (stream.GetNumberOfUnreadBits() > 0)
        {
            NetworkViewID id;
            const uint32_t before = stream.GetNumberOfUnreadBits();
            if (!id.Read(stream))
            {
                TOVAK_FUZZ_CHECK(id == NetworkViewID());
                break;
            }
            TOVAK_FUZZ_CHECK(stream.GetNumberOfUnreadBits() < before);
            BitStream out;
            if (id.Write(out))
            {
                BitStream back(out.GetData(), out.GetNumberOfBytesUsed());
                NetworkViewID again;
                TOVAK_FUZZ_CHECK(again.Read(back) && again == id);
            }
        }
    }
    {
        BitStream stream(data, size);
        StatePacker raw(stream, true);
        std::string text = "old";
        PackEverything(raw, text);
    }
    const std::vector<uint8_t> previous(data, data + size);
    for (int withPrevious = 0; withPrevious < 2; ++withPrevious)
    {
        BitStream stream(data, size);
        std::vector<uint8_t> record;
        StatePacker delta(stream, &record, withPrevious ? previous.data() : nullptr,
                          withPrevious ? static_cast<int>(previous.size()) : 0, true);
        std::string text;
        PackEverything(delta, text);
        TOVAK_FUZZ_CHECK(record.size() == 1 + 1 + 2 + 4 + 4 + 12 + 16 + 12 + 4 + text.size());
    }
    return 0;
}
