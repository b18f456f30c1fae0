#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace vantoro::shell {

// What a save panel proposes: a JSON file name, a title and a message; the
// owner may create folders in it.
struct SavePanelRequest {
    std::string fileName;
    std::string title;
    std::string message;

    bool operator==(const SavePanelRequest&) const = default;
};

// Shows save panels as sheets of a window and answers with the chosen
// destination, or nothing when the owner cancelled; tests answer them
// through their own presenter. Main thread only.
class SavePanelPresenter {
public:
    using Completion = std::function<void(std::optional<std::filesystem::path> destination)>;

    virtual ~SavePanelPresenter() = default;
    // Opens the panel and returns at once; `done` runs on the main thread
    // when the panel ends, exactly once.
    virtual void beginSheet(QWidget* parent, const SavePanelRequest& request, Completion done) = 0;

    // A window-modal file dialog on `parent`.
    static std::shared_ptr<SavePanelPresenter> fileDialog();
};

}  // namespace vantoro::shell
