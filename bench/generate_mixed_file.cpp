// generate_mixed_file.cpp - a handling file as people and other tools leave
// it, for timing on text our writer did not shape:
//   generate_mixed_file VEHICLES OUT [--megabytes N]
// Values are separated by runs of one to three spaces or tabs in varying
// mixes, numbers take varied widths and decimals (some with exponents), a
// third of the vehicles have an extra line (boat, bike or flying in turn),
// a tenth of them among the standard lines; one vehicle in fifty repeats an
// earlier identifier, one line in a hundred is refused (a field missing or a
// token that can't be read), and comment lines are scattered between the
// data. The same arguments always give the same bytes. With --megabytes the
// file grows, vehicle after vehicle, to at least N million bytes (VEHICLES
// is then ignored).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A small deterministic generator (SplitMix64): the file must not depend on
// the standard library's distributions, which differ between systems.
class Random {
public:
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    double between(double low, double high) {
        return low + (high - low) * static_cast<double>(next() >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t state_ = 20261218;
};

class MixedFile {
public:
    explicit MixedFile(std::string& out) : out_(out) {}

    void separator() {
        static const char* const kRuns[] = {" ", "\t", "  ", " \t", "\t\t", "   ", "\t ", " "};
        out_ += kRuns[random_.below(8)];
    }
    void number(double low, double high) {
        const double value = random_.between(low, high);
        char text[48];
        const int style = random_.below(20);
        if (style == 0) {
            std::snprintf(text, sizeof text, "%.3e", value);
        } else if (style < 4) {
            std::snprintf(text, sizeof text, "%.0f", value);
        } else {
            std::snprintf(text, sizeof text, "%.*f", 1 + style % 5, value);
        }
        out_ += text;
    }
    void integer(int low, int high) { out_ += std::to_string(low + random_.below(high - low + 1)); }
    void character(const char* choices) { out_ += choices[random_.below(static_cast<int>(std::strlen(choices)))]; }
    void text(const char* piece) { out_ += piece; }

    void standardLine(const std::string& identifier, bool refused) {
        out_ += identifier;
        const int skipped = refused ? 5 + random_.below(20) : -1;
        auto value = [&](int index, auto write) {
            if (index == skipped) return;  // the line lacks this field
            separator();
            write();
        };
        value(0, [&] { number(500, 9000); });
        for (int i = 1; i <= 3; ++i) value(i, [&] { number(1, 10); });
        for (int i = 4; i <= 6; ++i) value(i, [&] { number(-1, 1); });
        value(7, [&] { integer(50, 110); });
        for (int i = 8; i <= 10; ++i) value(i, [&] { number(0, 1.5); });
        value(11, [&] { integer(1, 5); });
        value(12, [&] { number(60, 200); });
        value(13, [&] { number(1, 30); });
        value(14, [&] { character("FR4"); });
        value(15, [&] { character("PDE"); });
        value(16, [&] { number(1, 12); });
        value(17, [&] { number(0, 1); });
        value(18, [&] { character("01"); });
        for (int i = 19; i <= 23; ++i) value(i, [&] { number(0, 40); });
        value(24, [&] { integer(1000, 99999); });
        for (int i = 25; i <= 28; ++i) value(i, [&] { number(-0.5, 0.5); });
        value(29, [&] {
            char flags[16];
            std::snprintf(flags, sizeof flags, "%X", static_cast<unsigned>(random_.next() & 0x7FFFFFu));
            out_ += flags;
        });
        value(30, [&] { integer(0, 3); });
        value(31, [&] { integer(0, 3); });
        out_ += "\r\n";
    }

    // Boat 14 values, bike 15, flying 18; a refused one has a word among them.
    void extraLine(int kind, const std::string& identifier, bool refused) {
        static const char kMarkers[] = {'%', '!', '$'};
        static const int kCounts[] = {14, 15, 18};
        out_ += kMarkers[kind];
        separator();
        out_ += identifier;
        const int wrong = refused ? random_.below(kCounts[kind]) : -1;
        for (int i = 0; i < kCounts[kind]; ++i) {
            separator();
            if (i == wrong) {
                text("n/a");
            } else {
                number(-5, 5);
            }
        }
        out_ += "\r\n";
    }

    void comment() {
        static const char* const kComments[] = {";\r\n", "; tuned by hand\r\n", ";--------\r\n",
                                                 "; TODO: check the wheels of the next ones\r\n"};
        out_ += kComments[random_.below(4)];
    }

    Random& random() { return random_; }
    std::size_t size() const { return out_.size(); }

private:
    std::string& out_;
    Random random_;
};

std::string identifierOf(int vehicle) {
    // Three shapes of name, of 6 to 14 characters.
    char text[32];
    switch (vehicle % 3) {
    case 0: std::snprintf(text, sizeof text, "CAR%d", vehicle); break;
    case 1: std::snprintf(text, sizeof text, "MIX_%07d", vehicle); break;
    default: std::snprintf(text, sizeof text, "V%dX%d", vehicle % 97, vehicle); break;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    long long megabytes = 0;
    if (argc == 5 && std::strcmp(argv[3], "--megabytes") == 0) megabytes = std::atoll(argv[4]);
    if ((argc != 3 && argc != 5) || (argc == 5 && megabytes <= 0)) {
        std::fputs("usage: generate_mixed_file VEHICLES OUT [--megabytes N]\n", stderr);
        return 2;
    }
    const long long vehicles = megabytes > 0 ? -1 : std::atoll(argv[1]);
    const std::size_t target = static_cast<std::size_t>(megabytes) * 1000000;

    std::string bytes;
    bytes.reserve(megabytes > 0 ? target + 4096 : static_cast<std::size_t>(vehicles) * 260 + 4096);
    MixedFile file(bytes);
    file.text("; a handling file edited by hand and by other tools\r\n;\r\n");
    // Extra lines written after the standard lines, as their sections are.
    std::string later;
    MixedFile laterFile(later);
    for (int vehicle = 0; megabytes > 0 ? file.size() + later.size() < target : vehicle < vehicles; ++vehicle) {
        Random& random = file.random();
        const std::string identifier =
            vehicle > 50 && random.below(50) == 0 ? identifierOf(random.below(vehicle)) : identifierOf(vehicle);
        if (random.below(40) == 0) file.comment();
        file.standardLine(identifier, random.below(100) == 0);
        if (vehicle % 3 == 0) {
            const int kind = (vehicle / 3) % 3;
            const bool refused = random.below(100) == 0;
            // One in ten right after its vehicle, the rest in the sections.
            if (random.below(10) == 0) {
                file.extraLine(kind, identifier, refused);
            } else {
                laterFile.extraLine(kind, identifier, refused);
            }
        }
    }
    bytes += later;
    bytes += ";\r\n;the end\r\n";

    std::FILE* out = std::fopen(argv[2], "wb");
    bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr && std::fclose(out) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "generate_mixed_file: cannot write '%s'\n", argv[2]);
        return 2;
    }
    return 0;
}
