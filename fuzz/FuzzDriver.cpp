// Stand-alone runner for the fuzz targets when libFuzzer is not in use:
//   fuzz_x [--runs N] [--seed S] [--max-len BYTES] PATH...
// Every file under the PATHs is run once as it is, then N mutated inputs
// derived from them with a seeded generator, so a failure is reproducible
// from its seed and run number. On a crash the input being run is written
// to "fuzz-crash.bin" in the working folder.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

const std::vector<uint8_t> *g_current = nullptr;

void dumpCurrent(int sig)
{
    if (g_current) {
        const int fd = ::open("fuzz-crash.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            const ssize_t written = ::write(fd, g_current->data(), g_current->size());
            (void)written;
            ::close(fd);
        }
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::vector<uint8_t> readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that change the meaning of markup, playlists and names.
const uint8_t kInteresting[] = {'<', '>', '/', '&', ';', '#', '"', '\'', '=', ',', ':', '.', '-', '_', ' ',
                                '\n', '\r', '\t', 0, 0x7f, 0x80, 0xbf, 0xc3, 0xe2, 0xef, 0xf0, 0xf4, 0xff, '0', '9'};

std::vector<uint8_t> mutate(std::vector<uint8_t> in, const std::vector<std::vector<uint8_t>> &seeds,
                            std::mt19937_64 &rng, size_t maxLen)
{
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    const int steps = 1 + int(rng() % 8);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 8) {
        case 0: // flip a bit
            if (!in.empty())
                in[pick(in.size())] ^= uint8_t(1u << (rng() % 8));
            break;
        case 1: // replace a byte with a meaningful one
            if (!in.empty())
                in[pick(in.size())] = kInteresting[pick(sizeof kInteresting)];
            break;
        case 2: { // insert a few bytes
            const size_t at = pick(in.size() + 1);
            const size_t n = 1 + pick(8);
            for (size_t i = 0; i < n; ++i)
                in.insert(in.begin() + long(at), rng() % 2 ? kInteresting[pick(sizeof kInteresting)] : uint8_t(rng()));
            break;
        }
        case 3: // delete a range
            if (!in.empty()) {
                const size_t at = pick(in.size());
                const size_t n = 1 + pick(std::min<size_t>(64, in.size() - at));
                in.erase(in.begin() + long(at), in.begin() + long(std::min(in.size(), at + n)));
            }
            break;
        case 4: // repeat a range somewhere else
            if (!in.empty()) {
                const size_t at = pick(in.size());
                const size_t n = 1 + pick(std::min<size_t>(256, in.size() - at));
                const std::vector<uint8_t> piece(in.begin() + long(at), in.begin() + long(at + n));
                const size_t to = pick(in.size() + 1);
                in.insert(in.begin() + long(to), piece.begin(), piece.end());
            }
            break;
        case 5: { // splice in a piece of another seed
            const std::vector<uint8_t> &other = seeds[pick(seeds.size())];
            if (!other.empty()) {
                const size_t at = pick(other.size());
                const size_t n = 1 + pick(std::min<size_t>(512, other.size() - at));
                const size_t to = pick(in.size() + 1);
                in.insert(in.begin() + long(to), other.begin() + long(at), other.begin() + long(at + n));
            }
            break;
        }
        case 6: // cut the end off
            if (!in.empty())
                in.resize(pick(in.size()));
            break;
        default: { // overwrite a number-like run with digits
            if (!in.empty()) {
                const size_t at = pick(in.size());
                const size_t n = std::min<size_t>(in.size() - at, 1 + pick(14));
                for (size_t i = 0; i < n; ++i)
                    in[at + i] = uint8_t('0' + rng() % 10);
            }
            break;
        }
        }
    }
    if (in.size() > maxLen)
        in.resize(maxLen);
    return in;
}

} // namespace

int main(int argc, char **argv)
{
    long runs = 1000;
    unsigned long long seed = 1;
    size_t maxLen = 64 * 1024;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::strtol(argv[++i], nullptr, 10);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--max-len" && i + 1 < argc)
            maxLen = size_t(std::strtoull(argv[++i], nullptr, 10));
        else
            paths.emplace_back(arg);
    }
    std::signal(SIGABRT, dumpCurrent);
    std::signal(SIGSEGV, dumpCurrent);
    std::signal(SIGFPE, dumpCurrent);

    std::vector<std::filesystem::path> files;
    for (const auto &p : paths) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) {
            files.push_back(p);
        } else if (std::filesystem::is_directory(p, ec)) {
            for (const auto &e : std::filesystem::recursive_directory_iterator(p, ec))
                if (e.is_regular_file())
                    files.push_back(e.path());
        } else {
            std::printf("skipping %s (absent)\n", p.c_str());
        }
    }
    std::sort(files.begin(), files.end());

    std::vector<std::vector<uint8_t>> seeds;
    for (const auto &f : files) {
        std::vector<uint8_t> data = readFile(f);
        g_current = &data;
        LLVMFuzzerTestOneInput(data.data(), data.size());
        // Mutations work on bounded pieces of large files (at most 64 of them).
        for (size_t at = 0, pieces = 0; at < data.size() && pieces < 64; at += maxLen, ++pieces)
            seeds.emplace_back(data.begin() + long(at), data.begin() + long(std::min(data.size(), at + maxLen)));
        if (data.empty())
            seeds.emplace_back();
    }
    std::printf("%zu seed files replayed\n", files.size());
    if (seeds.empty())
        seeds.emplace_back();

    std::mt19937_64 rng(seed);
    for (long r = 0; r < runs; ++r) {
        std::vector<uint8_t> input = mutate(seeds[size_t(rng() % seeds.size())], seeds, rng, maxLen);
        g_current = &input;
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    g_current = nullptr;
    std::printf("%ld mutated inputs run (seed %llu)\n", runs, seed);
    return 0;
}
