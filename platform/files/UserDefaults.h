#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantoro::platform {

// The application's user defaults: a settings file in the user's
// configuration directory, read and written through QSettings. Getters answer
// nothing when the key is missing or holds another kind of value.
class UserDefaults {
public:
    // The defaults of the application ("com.vantoro.mac").
    static UserDefaults standard();

    std::optional<bool> boolForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<int64_t> integerForKey(const std::string& key) const;
    std::optional<double> doubleForKey(const std::string& key) const;
    std::optional<std::vector<uint8_t>> dataForKey(const std::string& key) const;

    void setBool(const std::string& key, bool value);
    void setString(const std::string& key, const std::string& value);
    void setInteger(const std::string& key, int64_t value);
    void setDouble(const std::string& key, double value);
    void setData(const std::string& key, const std::vector<uint8_t>& value);
    void remove(const std::string& key);
    // Writes pending changes to disk; false when the file could not be written.
    bool synchronize();

    const std::string& path() const { return path_; }

private:
    explicit UserDefaults(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace vantoro::platform
