#pragma once

// Containers of every kind laid out byte by byte, as the writers lay them out but with
// the names exactly as given, so a test shows what is read and can hold names no
// writer would store.

#include "support/TestSupport.h"

#include <string>
#include <vector>

namespace quiver::test {

// Names go in as the container stores them ("/" in PAK, "\" in GOB 2.0).

// "GOB\n", directory offset; data; count, 21-byte records (offset, size, 13-byte name).
inline std::string BuildGob(const std::vector<TNamedData>& entries)
{
    TByteBuilder bytes;
    std::size_t dataSize = 0;
    for (const auto& entry : entries)
        dataSize += entry.Data.size();
    bytes.Str("GOB\n").LE32(static_cast<std::int32_t>(8 + dataSize));
    for (const auto& entry : entries)
        bytes.Str(entry.Data);
    bytes.LE32(static_cast<std::int32_t>(entries.size()));
    std::int32_t offset = 8;
    for (const auto& entry : entries) {
        bytes.LE32(offset).LE32(static_cast<std::int32_t>(entry.Data.size())).Fixed(entry.Name, 13);
        offset += static_cast<std::int32_t>(entry.Data.size());
    }
    return bytes.Text();
}

// "IWAD"/"PWAD", count, directory offset; data; 16-byte records (offset, size, 8-byte name).
inline std::string BuildWad(const std::vector<TNamedData>& entries, const char* signature = "PWAD")
{
    TByteBuilder bytes;
    std::size_t dataSize = 0;
    for (const auto& entry : entries)
        dataSize += entry.Data.size();
    bytes.Str(signature).LE32(static_cast<std::int32_t>(entries.size())).LE32(static_cast<std::int32_t>(12 + dataSize));
    for (const auto& entry : entries)
        bytes.Str(entry.Data);
    std::int32_t offset = 12;
    for (const auto& entry : entries) {
        bytes.LE32(offset).LE32(static_cast<std::int32_t>(entry.Data.size())).Fixed(entry.Name, 8);
        offset += static_cast<std::int32_t>(entry.Data.size());
    }
    return bytes.Text();
}

// "PACK", directory offset, directory length; data; 64-byte records (56-byte name, offset, size).
// A lump of a WAD2 or WAD3 with the type its record stores.
struct TTypedLump {
    std::string Name;
    std::string Data;
    std::uint8_t Type;
};

// A WAD2 ("WAD2") or WAD3 ("WAD3") as the games' tools lay it out: the data back to back
// from 12, then the directory of 32-byte records, names padded with zero bytes.
inline std::string BuildWad2(const std::vector<TTypedLump>& lumps, const char* signature = "WAD2")
{
    TByteBuilder bytes;
    std::size_t dataSize = 0;
    for (const auto& lump : lumps)
        dataSize += lump.Data.size();
    bytes.Str(signature).LE32(static_cast<std::int32_t>(lumps.size())).LE32(static_cast<std::int32_t>(12 + dataSize));
    for (const auto& lump : lumps)
        bytes.Str(lump.Data);
    std::int32_t offset = 12;
    for (const auto& lump : lumps) {
        const auto size = static_cast<std::int32_t>(lump.Data.size());
        bytes.LE32(offset).LE32(size).LE32(size).Byte(lump.Type).Byte(0).Byte(0).Byte(0).Fixed(lump.Name, 16);
        offset += size;
    }
    return bytes.Text();
}

inline std::string BuildPak(const std::vector<TNamedData>& entries)
{
    TByteBuilder bytes;
    std::size_t dataSize = 0;
    for (const auto& entry : entries)
        dataSize += entry.Data.size();
    bytes.Str("PACK")
        .LE32(static_cast<std::int32_t>(12 + dataSize))
        .LE32(static_cast<std::int32_t>(64 * entries.size()));
    for (const auto& entry : entries)
        bytes.Str(entry.Data);
    std::int32_t offset = 12;
    for (const auto& entry : entries) {
        bytes.Fixed(entry.Name, 56).LE32(offset).LE32(static_cast<std::int32_t>(entry.Data.size()));
        offset += static_cast<std::int32_t>(entry.Data.size());
    }
    return bytes.Text();
}

// "GOB ", 20, 12, count, 136-byte records (offset, size, 128-byte name); data.
inline std::string BuildGob2(const std::vector<TNamedData>& entries)
{
    TByteBuilder bytes;
    bytes.Str("GOB ").LE32(20).LE32(12).LE32(static_cast<std::int32_t>(entries.size()));
    auto offset = static_cast<std::int32_t>(16 + 136 * entries.size());
    for (const auto& entry : entries) {
        bytes.LE32(offset).LE32(static_cast<std::int32_t>(entry.Data.size())).Fixed(entry.Name, 128);
        offset += static_cast<std::int32_t>(entry.Data.size());
    }
    for (const auto& entry : entries)
        bytes.Str(entry.Data);
    return bytes.Text();
}

// "LABN", 0x10000, count, names size; 16-byte records (name offset, offset, size, tag);
// zero-terminated names; data. Entry i has tags[i] as its tag, or zero bytes.
inline std::string BuildLab(const std::vector<TNamedData>& entries, const std::vector<std::string>& tags = {})
{
    std::size_t namesSize = 0;
    for (const auto& entry : entries)
        namesSize += entry.Name.size() + 1;
    TByteBuilder bytes;
    bytes.Str("LABN").LE32(0x10000).LE32(static_cast<std::int32_t>(entries.size()));
    bytes.LE32(static_cast<std::int32_t>(namesSize));
    auto offset = static_cast<std::int32_t>(16 + 16 * entries.size() + namesSize);
    std::int32_t nameOffset = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TNamedData& entry = entries[i];
        bytes.LE32(nameOffset).LE32(offset).LE32(static_cast<std::int32_t>(entry.Data.size()));
        bytes.Fixed(i < tags.size() ? tags[i] : std::string(), 4);
        nameOffset += static_cast<std::int32_t>(entry.Name.size() + 1);
        offset += static_cast<std::int32_t>(entry.Data.size());
    }
    for (const auto& entry : entries)
        bytes.Str(entry.Name).Byte(0);
    for (const auto& entry : entries)
        bytes.Str(entry.Data);
    return bytes.Text();
}

// A map block "RMAP" "resource" holding every block header, then the blocks: a
// 16-byte header (4-byte type, 8-byte name, size) and the data. Entry names are
// "name.TYPE".
inline std::string BuildLfd(const std::vector<TNamedData>& entries)
{
    TByteBuilder headers;
    for (const auto& entry : entries) {
        std::size_t dot = entry.Name.rfind('.');
        headers.Fixed(entry.Name.substr(dot + 1), 4).Fixed(entry.Name.substr(0, dot), 8);
        headers.LE32(static_cast<std::int32_t>(entry.Data.size()));
    }
    TByteBuilder bytes;
    bytes.Str("RMAP").Str("resource").LE32(static_cast<std::int32_t>(16 * entries.size())).Str(headers.Text());
    for (std::size_t i = 0; i < entries.size(); ++i)
        bytes.Str(headers.Text().substr(16 * i, 16)).Str(entries[i].Data);
    return bytes.Text();
}

// An entry's name and where its bytes lie in the data block of a laid-out file.
struct TPlaced {
    std::string Name;
    std::int32_t Offset;
    std::int32_t Size;
};

// Each lays out a file of its kind with data as the data block and records that place
// the entries in it as given.
inline std::string BuildGobPlaced(const std::vector<TPlaced>& entries, const std::string& data)
{
    TByteBuilder bytes;
    bytes.Str("GOB\n").LE32(static_cast<std::int32_t>(8 + data.size())).Str(data);
    bytes.LE32(static_cast<std::int32_t>(entries.size()));
    for (const TPlaced& entry : entries)
        bytes.LE32(8 + entry.Offset).LE32(entry.Size).Fixed(entry.Name, 13);
    return bytes.Text();
}

inline std::string BuildGob2Placed(const std::vector<TPlaced>& entries, const std::string& data)
{
    const auto start = static_cast<std::int32_t>(16 + 136 * entries.size());
    TByteBuilder bytes;
    bytes.Str("GOB ").LE32(20).LE32(12).LE32(static_cast<std::int32_t>(entries.size()));
    for (const TPlaced& entry : entries)
        bytes.LE32(start + entry.Offset).LE32(entry.Size).Fixed(entry.Name, 128);
    return bytes.Str(data).Text();
}

inline std::string BuildPakPlaced(const std::vector<TPlaced>& entries, const std::string& data)
{
    TByteBuilder bytes;
    bytes.Str("PACK").LE32(static_cast<std::int32_t>(12 + data.size()));
    bytes.LE32(static_cast<std::int32_t>(64 * entries.size())).Str(data);
    for (const TPlaced& entry : entries)
        bytes.Fixed(entry.Name, 56).LE32(12 + entry.Offset).LE32(entry.Size);
    return bytes.Text();
}

inline std::string BuildLabPlaced(const std::vector<TPlaced>& entries, const std::string& data)
{
    std::int32_t namesSize = 0;
    for (const TPlaced& entry : entries)
        namesSize += static_cast<std::int32_t>(entry.Name.size()) + 1;
    const auto start = static_cast<std::int32_t>(16 + 16 * entries.size()) + namesSize;
    TByteBuilder bytes;
    bytes.Str("LABN").LE32(0x10000).LE32(static_cast<std::int32_t>(entries.size())).LE32(namesSize);
    std::int32_t nameOffset = 0;
    for (const TPlaced& entry : entries) {
        bytes.LE32(nameOffset).LE32(start + entry.Offset).LE32(entry.Size).LE32(0);
        nameOffset += static_cast<std::int32_t>(entry.Name.size()) + 1;
    }
    for (const TPlaced& entry : entries)
        bytes.Str(entry.Name).Byte(0);
    return bytes.Str(data).Text();
}

}  // namespace quiver::test
