#include "tests/doubles/UpdateHelperRole.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantoro::testing {
namespace {

std::filesystem::path home() {
    const char* value = std::getenv("HOME");
    return value ? value : "/nonexistent";
}

void log(const nlohmann::json& line) {
    std::ofstream out(home() / "update-helper.log", std::ios::app);
    out << line.dump() << "\n";
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string descriptorTarget(int fd) {
    char target[4096] = {};
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(digits[digest[i] >> 4]);
        out.push_back(digits[digest[i] & 0xF]);
    }
    return out;
}

// "ok", or why the plan does not describe the update.zip beside it.
std::string checkPlan(const std::filesystem::path& planPath, nlohmann::json& plan) {
    plan = nlohmann::json::parse(readAll(planPath), nullptr, false);
    if (!plan.is_object()) return "plan is not a JSON object";
    if (plan.size() != 5) return "plan has " + std::to_string(plan.size()) + " keys";
    if (!plan["parentPID"].is_number_integer() || !plan["oldVersion"].is_string() || !plan["newVersion"].is_string() ||
        !plan["sha256"].is_string() || !plan["bytes"].is_number_integer()) {
        return "plan has a missing or mistyped key";
    }
    const std::string archive = readAll(planPath.parent_path() / "update.zip");
    if (static_cast<int64_t>(archive.size()) != plan["bytes"].get<int64_t>()) return "bytes differ from update.zip";
    if (sha256Hex(archive) != plan["sha256"].get<std::string>()) return "sha256 differs from update.zip";
    return "ok";
}

bool processGone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

int runAndWait(const std::vector<std::string>& command) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

pid_t startDetached(const std::filesystem::path& program, std::vector<std::string> environment) {
    for (std::istringstream lines(readAll(home() / "update-helper.environment")); lines;) {
        std::string line;
        std::getline(lines, line);
        if (!line.empty()) environment.push_back(line);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        const std::string path = program.string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    return child;
}

int install(const nlohmann::json& plan, const std::filesystem::path& archive, const std::vector<std::string>& environment) {
    const pid_t parent = plan["parentPID"].get<pid_t>();
    while (!processGone(parent)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto applications = home() / "Applications";
    const auto bundle = applications / "Vantoro.app";
    std::string pattern = (applications / ".Vantoro.app.installing-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        log({{"role", "install"}, {"failed", "mkdtemp"}});
        return 1;
    }
    const std::filesystem::path staging = pattern;
    if (runAndWait({"/usr/bin/unzip", "-q", archive.string(), "-d", staging.string()}) != 0 ||
        !std::filesystem::is_directory(staging / "Vantoro.app")) {
        log({{"role", "install"}, {"failed", "unzip"}});
        return 1;
    }
    // The new bundle exists before the old one goes, so it cannot get the old one's inode back.
    const auto replaced = applications / ".Vantoro.app.replaced";
    std::error_code ignored;
    std::filesystem::remove_all(replaced, ignored);
    std::filesystem::rename(bundle, replaced);
    std::filesystem::rename(staging / "Vantoro.app", bundle);
    std::filesystem::remove_all(replaced);
    std::filesystem::remove(staging);
    const pid_t started = startDetached(bundle / "Contents/MacOS/VantoroMac", environment);
    log({{"role", "install"}, {"installed", true}, {"started", started}});
    return 0;
}

void waitWhileGated() {
    const auto gate = home() / "update-helper.verify-gate";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::filesystem::exists(gate) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

int runUpdateHelperRole(int argc, char** argv, char** environment) {
    const std::string role = argv[1] == std::string("--verify-update") ? "verify" : "install";
    nlohmann::json line{{"role", role},
                        {"arguments", nlohmann::json::array()},
                        {"environment", nlohmann::json::array()},
                        {"stdin", descriptorTarget(0)},
                        {"stdout", descriptorTarget(1)},
                        {"stderr", descriptorTarget(2)},
                        {"sessionLeader", ::getsid(0) == ::getpid()},
                        {"pid", ::getpid()}};
    for (int i = 1; i < argc; ++i) line["arguments"].push_back(argv[i]);
    std::vector<std::string> given;
    for (char** entry = environment; *entry; ++entry) {
        line["environment"].push_back(*entry);
        given.emplace_back(*entry);
    }
    nlohmann::json plan;
    const std::filesystem::path planPath = argc > 2 ? argv[2] : "";
    line["plan"] = checkPlan(planPath, plan);
    log(line);
    if (line["plan"] != "ok") return 3;
    if (role == "verify") {
        waitWhileGated();
        const std::string status = readAll(home() / "update-helper.verify-status");
        return status.empty() ? 0 : std::atoi(status.c_str());
    }
    return install(plan, planPath.parent_path() / "update.zip", given);
}

}  // namespace vantoro::testing
