#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <QCoreApplication>

#include "native/App/pairing/HostConfiguration.h"
#include "native/App/transport/Transport.h"

namespace vantoro::bench {

// A scratch home, removed when the program ends.
struct ScratchHome {
    std::filesystem::path root;
    ScratchHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantoro-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    ~ScratchHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// A bundle in a scratch home whose helper is the double at `helperDouble`,
// reading records without logging them; the program's home and main bundle
// point there from the first call on.
inline std::filesystem::path helperDoubleBundle(const char* helperDouble) {
    static const ScratchHome home;
    static const std::filesystem::path bundle = [helperDouble] {
        const std::filesystem::path& root = home.root;
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        const auto app = root / "Vantoro.app";
        std::filesystem::create_directories(app / "Contents/Helpers");
        std::ofstream(app / "Contents/Info.plist")
            << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleShortVersionString</key>"
               "<string>0.0.1</string></dict></plist>\n";
        std::filesystem::create_symlink(helperDouble, app / Transport::helperPath);
        std::ofstream(app / (std::string(Transport::helperPath) + ".script")) << "quiet\n";
        setenv("VANTORO_MAIN_BUNDLE", app.c_str(), 1);
        return app;
    }();
    return bundle;
}

// The one Qt application of a benchmark program.
inline QCoreApplication& application(const char* programName) {
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = {name.data(), nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

inline HostConfiguration samplePairing() {
    return HostConfiguration{.Endpoint = "https://brasko.example",
                             .DeviceID = "mac_ABCDEFGHIJKLMNOPQRSTUV",
                             .PrivateKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8",
                             .BrowserKey = "BPrimaryBrowserKey"};
}

}  // namespace vantoro::bench
