#include "Runtime/BaseClasses/InstanceIDTable.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <new>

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
        if (bucket.first == kEmptyKey)
            break;
    }
    if ((m_Size + 1) > bucket_count() / 2)
    {
        Rehash(bucket_count() * 2);
        for (at = Home(key); m_Buckets[at].first != kEmptyKey; at = (at + kStep) & m_Mask)
        {
        }
    }
    ++m_Size;
    m_Buckets[at] = value_type(key, nullptr);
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
    for (size_t at = (hole + kStep) & m_Mask; m_Buckets[at].first != kEmptyKey; at = (at + kStep) & m_Mask)
    {
        const size_t fromHome = ((at - Home(m_Buckets[at].first)) * kStepInverse) & m_Mask;
        const size_t fromHole = ((at - hole) * kStepInverse) & m_Mask;
        if (fromHome >= fromHole)
        {
            m_Buckets[hole] = m_Buckets[at];
            hole = at;
        }
    }
    m_Buckets[hole] = value_type(kEmptyKey, nullptr);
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
    for (size_t i = 0; i < bucket_count(); ++i)
        m_Buckets[i] = value_type(kEmptyKey, nullptr);
    m_Size = 0;
}

void InstanceIDTable::Rehash(size_t bucketCount)
{
    value_type* old = m_Buckets;
    const size_t oldCount = old != nullptr ? bucket_count() : 0;
    m_Buckets = static_cast<value_type*>(AllocateWithLabel(bucketCount * sizeof(value_type), kBucketAlignment, kMemSTL));
    for (size_t i = 0; i < bucketCount; ++i)
        new (&m_Buckets[i]) value_type(kEmptyKey, nullptr);
    m_Mask = bucketCount - 1;
    for (size_t i = 0; i < oldCount; ++i)
    {
        if (old[i].first == kEmptyKey)
            continue;
        size_t at = Home(old[i].first);
        while (m_Buckets[at].first != kEmptyKey)
            at = (at + kStep) & m_Mask;
        m_Buckets[at] = old[i];
    }
    if (old != nullptr)
        FreeWithLabel(old, kMemSTL);
}
