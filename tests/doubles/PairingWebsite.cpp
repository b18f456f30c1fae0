// The service's website for an application started by hand (scripts/try-pairing.sh):
// hosts the website double on 127.0.0.1 and plays the phone as the pairing
// tests do. Once the Mac has started its phone link (its connect card shows
// the QR code), the phone's owner waits a while, so the code can be seen, and
// then approves that one link; the Mac then asks its own owner. A person who
// declines there sees the Mac show a new code, which this phone leaves alone:
// one approval per run, so a declined question does not come back. Writes the
// website's address ("website") and its certificate authority
// ("authority.pem") into FOLDER, says each step on standard error, and runs
// until SIGTERM or SIGINT.
//
// Usage: pairing-website FOLDER [APPROVE_AFTER_SECONDS]  (default 15)
#include <signal.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "tests/doubles/WebsiteDouble.h"

namespace {

namespace fs = std::filesystem;
using vantoro::testing::WebsiteDouble;

constexpr int kDefaultApproveAfter = 15;

void say(const std::string& line) { std::fprintf(stderr, "pairing-website: %s\n", line.c_str()); }

// Waits `wait`; true when SIGTERM or SIGINT came first.
bool endedWithin(const sigset_t& ending, std::chrono::milliseconds wait) {
    const timespec timeout{static_cast<time_t>(wait.count() / 1000), static_cast<long>(wait.count() % 1000) * 1'000'000};
    const int signal = ::sigtimedwait(&ending, nullptr, &timeout);
    if (signal <= 0) return false;
    say(std::string("ending on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
    return true;
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::trunc);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

// A whole number of seconds, none for anything else.
std::optional<int> seconds(std::string_view text) {
    int value = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<int> approveAfter;
    if (argc == 2) approveAfter = kDefaultApproveAfter;
    if (argc == 3) approveAfter = seconds(argv[2]);
    if (!approveAfter) {
        std::fprintf(stderr, "usage: pairing-website FOLDER [APPROVE_AFTER_SECONDS]\n");
        return 2;
    }
    // Blocked before any thread starts, so only the wait below takes them.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);

    try {
        WebsiteDouble site;
        const fs::path folder(argv[1]);
        writeFile(folder / "authority.pem", site.authorityPEM());
        // The address last: whoever waits for it finds the authority written.
        writeFile(folder / "website.part", site.origin());
        fs::rename(folder / "website.part", folder / "website");
        say("the service's website is " + site.origin());

        const WebsiteDouble::PhoneOwner owner;
        const std::string linkStart = "/api/device/host-link-start";
        // The codes the Mac had shown when the phone approved; none before.
        std::optional<size_t> codesAtApproval;
        bool toldOfNewCode = false;
        size_t registered = 0;
        for (;;) {
            if (endedWithin(ending, std::chrono::milliseconds(250))) return 0;
            if (!codesAtApproval && site.requestCount(linkStart) > 0) {
                say("the Mac shows its QR code; the phone scans it and approves in " + std::to_string(*approveAfter) + " s");
                if (endedWithin(ending, std::chrono::seconds(*approveAfter))) return 0;
                codesAtApproval = site.requestCount(linkStart);
                site.approveLatestHostLink(owner);
                say("the phone approved as " + owner.email + "; the Mac now asks whether to allow it");
            }
            if (const size_t now = site.deviceCount(); now > registered) {
                registered = now;
                say("the Mac is paired with \"" + owner.browserName + "\"");
            }
            if (codesAtApproval && registered == 0 && !toldOfNewCode && site.requestCount(linkStart) > *codesAtApproval) {
                toldOfNewCode = true;
                say("the Mac shows a new code, which this phone does not approve: it approves one code per run. "
                    "To try once more, quit the application and run the script again");
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pairing-website: %s\n", error.what());
        return 1;
    }
}
