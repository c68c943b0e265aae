#include "Runtime/BaseClasses/InstanceIDTable.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace
{
constexpr size_t kMinimumBuckets = size_t(1) << (2 * InstanceIDHash::kGroupBits);
// Four entries fill a cache line; the table starts on one.
constexpr int kBucketAlignment = 64;

// At most half the buckets hold an entry.
size_t BucketsFor(size_t count)
{
    size_t buckets = kMinimumBuckets;
    while (buckets / 2 < count)
        buckets *= 2;
    return buckets;
}

// Empty buckets are zero bits. Pages wholly inside a large array go back to the system, which
// hands them out again zero-filled on first touch: a table sized for a big load costs memory
// (and page faults) only where entries land, not for the whole array when it is made. The array
// comes from the heap, private memory, which is what makes the dropped pages read as zero.
constexpr size_t kLazyClearBytes = size_t(64) << 10;

void ClearBuckets(void* buckets, size_t bytes)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(buckets);
    const uintptr_t end = begin + bytes;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t firstPage = (begin + page - 1) & ~(page - 1);
    const uintptr_t lastPage = end & ~(page - 1);
    if (bytes >= kLazyClearBytes && lastPage > firstPage &&
        madvise(reinterpret_cast<void*>(firstPage), lastPage - firstPage, MADV_DONTNEED) == 0)
    {
        std::memset(buckets, 0, firstPage - begin);
        std::memset(reinterpret_cast<void*>(lastPage), 0, end - lastPage);
        return;
    }
    std::memset(buckets, 0, bytes);
}
} // namespace

InstanceIDTable::InstanceIDTable(size_t expectedSize)
{
    Rehash(BucketsFor(expectedSize));
}

InstanceIDTable::~InstanceIDTable()
{
    FreeWithLabel(m_Buckets, kMemSTL);
}

Object*& InstanceIDTable::operator[](int key)
{
    size_t at = Home(key);
    for (;; at = (at + kStep) & m_Mask)
    {
        value_type& bucket = m_Buckets[at];
        if (bucket.first == key)
            return bucket.second;
        if (bucket.first.IsEmpty())
            break;
    }
    if ((m_Size + 1) > bucket_count() / 2)
    {
        Rehash(bucket_count() * 2);
        for (at = Home(key); !m_Buckets[at].first.IsEmpty(); at = (at + kStep) & m_Mask)
        {
        }
    }
    ++m_Size;
    m_Buckets[at] = value_type{StoredKey(key), nullptr};
    return m_Buckets[at].second;
}

void InstanceIDTable::erase(iterator at)
{
    EraseBucket(static_cast<size_t>(at.m_At - m_Buckets));
}

size_t InstanceIDTable::erase(int key)
{
    value_type* found = Find(key);
    if (found == nullptr)
        return 0;
    EraseBucket(static_cast<size_t>(found - m_Buckets));
    return 1;
}

void InstanceIDTable::EraseBucket(size_t hole)
{
    // Every later entry of the probe chain whose home does not lie between the hole and itself
    // would be cut off from its home by an empty bucket: it moves into the hole, leaving a new one.
    for (size_t at = (hole + kStep) & m_Mask; !m_Buckets[at].first.IsEmpty(); at = (at + kStep) & m_Mask)
    {
        const size_t fromHome = ((at - Home(m_Buckets[at].first)) * kStepInverse) & m_Mask;
        const size_t fromHole = ((at - hole) * kStepInverse) & m_Mask;
        if (fromHome >= fromHole)
        {
            m_Buckets[hole] = m_Buckets[at];
            hole = at;
        }
    }
    m_Buckets[hole] = value_type{};
    --m_Size;
}

void InstanceIDTable::resize(size_t count)
{
    const size_t buckets = BucketsFor(count);
    if (buckets > bucket_count())
        Rehash(buckets);
}

void InstanceIDTable::clear()
{
    ClearBuckets(m_Buckets, bucket_count() * sizeof(value_type));
    m_Size = 0;
}

void InstanceIDTable::Rehash(size_t bucketCount)
{
    value_type* old = m_Buckets;
    const size_t oldCount = old != nullptr ? bucket_count() : 0;
    m_Buckets = static_cast<value_type*>(AllocateWithLabel(bucketCount * sizeof(value_type), kBucketAlignment, kMemSTL));
    ClearBuckets(m_Buckets, bucketCount * sizeof(value_type));
    m_Mask = bucketCount - 1;
    for (size_t i = 0; i < oldCount; ++i)
    {
        if (old[i].first.IsEmpty())
            continue;
        size_t at = Home(old[i].first);
        while (!m_Buckets[at].first.IsEmpty())
            at = (at + kStep) & m_Mask;
        m_Buckets[at] = old[i];
    }
    if (old != nullptr)
        FreeWithLabel(old, kMemSTL);
}
