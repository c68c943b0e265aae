#pragma once

#include <map>
#include <string>

// An ordered map from byte strings to ints (byte-wise order): the audio code's device-name table.
class StringIntMap
{
public:
    using Map = std::map<std::string, int>;

    Map::iterator Find(const std::string& key) { return m_Map.find(key); }
    Map::const_iterator Find(const std::string& key) const { return m_Map.find(key); }
    Map::const_iterator End() const { return m_Map.end(); }
    // The value slot of the key; a missing key is inserted with 0.
    int& At(const std::string& key) { return m_Map.try_emplace(key, 0).first->second; }
    bool Contains(const std::string& key) const { return m_Map.count(key) != 0; }
    bool Empty() const { return m_Map.empty(); }
    size_t Size() const { return m_Map.size(); }
    void Clear() { m_Map.clear(); }

private:
    Map m_Map;
};
