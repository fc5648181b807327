// Cost of reading files through the path space, each beside the same work done
// with plain stdio on the same bytes:
// - a stored (uncompressed) pack entry opened, read whole into the caller's
//   buffer and closed, against fseek + fread of those bytes from the open pack;
// - a small file: a pack entry and a loose file opened, read and closed
//   through the path space, against fopen + fread + fclose of a loose copy.
// The data lives in a temporary directory and the paths are relative to it,
// as the game's own data paths are.
#include "fs/FileSystem.h"
#include "fs/PakArchive.h"
#include "fs/PakEntry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSmallSize = 256;
const int kStoredSizes[] = { 4096, 65536, 1 << 20 };

// The bench data: a stored pack with one entry of each size and a small
// one, mounted at data/, and a loose copy of the small entry.
struct BenchData {
    std::filesystem::path directory;
    std::filesystem::path previous;
    std::vector<uint32_t> offsets;  // of the stored entries, in kStoredSizes order
    uint32_t smallOffset = 0;

    BenchData()
    {
        directory = std::filesystem::temp_directory_path() / ("file_open_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(directory / "source/small");
        std::filesystem::create_directories(directory / "loose");
        for (int size : kStoredSizes)
            Write(directory / "source" / ("entry" + std::to_string(size) + ".bin"), std::string(size, 'e'));
        Write(directory / "source/small/file.txt", std::string(kSmallSize, 's'));
        Write(directory / "loose/file.txt", std::string(kSmallSize, 's'));
        CreatePackFromDirectory((directory / "stored.pak").c_str(), (directory / "source").c_str(), false);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(directory);
        gFileSystem.RegisterPack(new PakArchive(), "stored.pak", "data/", true);
        for (int size : kStoredSizes)
            offsets.push_back(Entry("data/entry" + std::to_string(size) + ".bin")->offset);
        smallOffset = Entry("data/small/file.txt")->offset;
    }
    ~BenchData()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }

    static void Write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static PakEntry* Entry(const std::string& path)
    {
        PakEntry* entry = gFileSystem.FindPackEntry(path.c_str());
        if (!entry) {
            std::fprintf(stderr, "bench data: no entry %s\n", path.c_str());
            std::exit(1);
        }
        return entry;
    }
};

BenchData& Data()
{
    static BenchData data;
    return data;
}

// Opens, reads whole into buffer and closes a path-space file.
void ReadThroughFileSystem(const char* path, std::vector<char>& buffer, benchmark::State& state)
{
    Stream* stream = gFileSystem.Open(path, "rb");
    if (!stream) {
        state.SkipWithError("open failed");
        return;
    }
    int read = stream->Read(buffer.data(), static_cast<int>(buffer.size()));
    benchmark::DoNotOptimize(read);
    gFileSystem.Close(stream);
}

void StoredEntryRawFread(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(kStoredSizes[state.range(0)]);
    const uint32_t offset = Data().offsets[static_cast<size_t>(state.range(0))];
    FILE* pack = std::fopen((Data().directory / "stored.pak").c_str(), "rb");
    std::vector<char> buffer(size);
    for (auto _ : state) {
        std::fseek(pack, static_cast<long>(offset), SEEK_SET);
        size_t read = std::fread(buffer.data(), 1, size, pack);
        benchmark::DoNotOptimize(read);
    }
    std::fclose(pack);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void StoredEntryFileSystem(benchmark::State& state)
{
    const int size = kStoredSizes[state.range(0)];
    const std::string path = "data/entry" + std::to_string(size) + ".bin";
    Data();
    std::vector<char> buffer(static_cast<size_t>(size));
    for (auto _ : state)
        ReadThroughFileSystem(path.c_str(), buffer, state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void SmallFileRawFopen(benchmark::State& state)
{
    Data();
    std::vector<char> buffer(kSmallSize);
    for (auto _ : state) {
        FILE* file = std::fopen("loose/file.txt", "rb");
        size_t read = std::fread(buffer.data(), 1, buffer.size(), file);
        benchmark::DoNotOptimize(read);
        std::fclose(file);
    }
}

void SmallFileFileSystemPackEntry(benchmark::State& state)
{
    Data();
    std::vector<char> buffer(kSmallSize);
    for (auto _ : state)
        ReadThroughFileSystem("Data/Small/File.txt", buffer, state);
}

void SmallFileFileSystemLoose(benchmark::State& state)
{
    Data();
    std::vector<char> buffer(kSmallSize);
    for (auto _ : state)
        ReadThroughFileSystem("Loose/File.txt", buffer, state);
}

} // namespace

BENCHMARK(StoredEntryRawFread)->DenseRange(0, 2);
BENCHMARK(StoredEntryFileSystem)->DenseRange(0, 2);
BENCHMARK(SmallFileRawFopen);
BENCHMARK(SmallFileFileSystemPackEntry);
BENCHMARK(SmallFileFileSystemLoose);

BENCHMARK_MAIN();
