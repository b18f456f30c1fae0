#include "native/App/diagnostics/AdminDiagnosticProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <future>
#include <optional>
#include <system_error>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QMetaObject>

#include "native/App/diagnostics/RemoteDiagnosticOutbox.h"
#include "native/App/pairing/BuiltInWebsite.h"
#include "native/App/pairing/IdentityStore.h"
#include "native/App/pairing/SignedRequest.h"
#include "platform/encoding/Sha256.h"
#include "platform/encoding/Uuid.h"
#include "platform/files/BundleInfo.h"
#include "platform/files/Directories.h"
#include "platform/files/FileDescriptor.h"
#include "platform/tasks/Clock.h"

namespace vantoro::AdminDiagnosticProbe {
namespace {

namespace fs = std::filesystem;
using Case = Failure::Case;

constexpr const char* kRefusal =
    "Diagnostic test refused or outcome unknown. Any intent is retained. Reconcile before another test; no delivery is "
    "confirmed.";
constexpr const char* kVersionWhenMissing = "0.0.0";

void require(bool condition, Case failure) {
    if (!condition) throw Failure(failure);
}

std::string claimName(const std::string& id) { return "probe-" + id; }

// Makes "probe-<id>" exclusively under the opened root and syncs the root:
// the claim that stops every later run with the same identifier.
void claim(const fs::path& root, const std::string& id) {
    const platform::FileDescriptor opened(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    require(opened.get() >= 0, Case::refused);
    require(::mkdirat(opened.get(), claimName(id).c_str(), 0700) == 0, Case::held);
    require(::fsync(opened.get()) == 0, Case::durability);
}

// Whether the reply accepts the report, and its "duplicate".
bool duplicateOf(const nlohmann::ordered_json& reply) {
    require(reply.is_object(), Case::refused);
    const auto accepted = reply.find("accepted");
    const auto duplicate = reply.find("duplicate");
    require(accepted != reply.end() && accepted->is_boolean() && accepted->get<bool>(), Case::refused);
    require(duplicate != reply.end() && duplicate->is_boolean(), Case::refused);
    return duplicate->get<bool>();
}

// Runs `work` on the main thread, which serves the event loop, and waits for
// it here.
template <typename T>
T onMainThread(std::function<QCoro::Task<T>()> work) {
    std::promise<T> outcome;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&outcome, &work] {
            [](std::function<QCoro::Task<T>()> body, std::promise<T>* promise) -> QCoro::Task<void> {
                try {
                    auto task = body();
                    promise->set_value(co_await task);
                } catch (...) {
                    promise->set_exception(std::current_exception());
                }
            }(work, &outcome);
        },
        Qt::QueuedConnection);
    return outcome.get_future().get();
}

// The saved pairing, read on the main thread without any prompt.
std::optional<HostConfiguration> savedPairing() {
    return onMainThread<std::optional<HostConfiguration>>([]() -> QCoro::Task<std::optional<HostConfiguration>> {
        co_return IdentityStore::load(/*allowAuthenticationUI=*/false);
    });
}

// The signed post to the pairing's own website, made on the main thread.
nlohmann::ordered_json postSigned(const HostConfiguration& pairing, const nlohmann::ordered_json& body) {
    return onMainThread<nlohmann::ordered_json>([pairing, body]() -> QCoro::Task<nlohmann::ordered_json> {
        BuiltInWebsite::trustTestAuthority();
        auto posted = SignedRequest::post(pairing, diagnosticsPath, body);
        co_return co_await posted;
    });
}

std::string bundleVersion() {
    const auto bundle = platform::BundleInfo::main();
    return bundle && !bundle->shortVersion.empty() ? bundle->shortVersion : kVersionWhenMissing;
}

fs::path probeRoot() {
    const fs::path support = platform::Directories::applicationSupport();
    // The Mac's Application Support always exists; the user's data directory may not yet.
    std::error_code ignored;
    fs::create_directories(support, ignored);
    return support / rootName;
}

}  // namespace

Failure::Failure(Case failureCase) : std::runtime_error("admin diagnostic probe failure"), case_(failureCase) {}

nlohmann::json Intent::json() const { return {{"report", report.body()}, {"deviceSHA256", deviceSHA256}}; }

std::string parse(const std::vector<std::string>& arguments) {
    require(arguments.size() == 3 && arguments[1] == option, Case::refused);
    const auto uuid = platform::Uuid::parse(arguments[2]);
    require(uuid && uuid->string() == arguments[2], Case::refused);
    return arguments[2];
}

RemoteDiagnosticIncident report(const std::string& id, const std::string& version, int64_t at) {
    return {id, "capture", at, version, {{"stage", 900}, {"code", 1}}};
}

bool perform(const std::string& id, const std::string& version, int64_t at, const HostConfiguration& config,
             const fs::path& directory, const Send& send) {
    require(config.Endpoint == BuiltInWebsite::address() && !config.DeviceID.empty(), Case::refused);
    const RemoteDiagnosticIncident probe = report(id, version, at);
    require(probe.valid(), Case::refused);
    RemoteDiagnosticOutbox{directory};
    claim(directory, id);
    const RemoteDiagnosticOutbox attempt{directory / claimName(id)};
    const Intent intent{probe, platform::Sha256::hex(config.DeviceID)};
    attempt.write(RemoteDiagnosticOutbox::encoded(intent.json()), "started-" + id + ".json");
    const bool duplicate = duplicateOf(send(config, probe.body()));
    const nlohmann::json outcome{{"accepted", true}, {"duplicate", duplicate}};
    attempt.write(RemoteDiagnosticOutbox::encoded(outcome), "accepted-" + id + ".json");
    return duplicate;
}

int run(const std::vector<std::string>& arguments) {
    try {
        const std::string id = parse(arguments);
        const auto pairing = savedPairing();
        require(pairing.has_value(), Case::refused);
        const int64_t at = platform::Clock::current().wallMilliseconds();
        const bool duplicate = perform(id, bundleVersion(), at, *pairing, probeRoot(), postSigned);
        std::printf("{\"accepted\":true,\"duplicate\":%s,\"deliveryConfirmed\":false}\n", duplicate ? "true" : "false");
        std::fflush(stdout);
        return 0;
    } catch (const std::exception&) {
        std::fprintf(stderr, "%s\n", kRefusal);
        return 1;
    }
}

}  // namespace vantoro::AdminDiagnosticProbe
