#pragma once

#include <optional>
#include <string>

#include <QRasterWindow>
#include <QString>
#include <nlohmann/json.hpp>

namespace vantoro::sim {

// The simulated Mac's System Settings, opened at one privacy list: a small
// window with this application's entry and its switch. The switch runs the
// machine command that `vantoro-sim` runs for the same change, so what is
// switched on here is what every process of the application reads next, as
// when the owner turns a permission on in System Settings. One pane at a
// time; it goes when closed or when the application quits. Main thread only.
class SettingsPane final : public QRasterWindow {
public:
    enum class List { screenRecording, accessibility, localNetwork };

    // The privacy list a System Settings address names, if the pane has it.
    static std::optional<List> listFor(const std::string& address);
    // Shows the pane at `list` in front, reading the machine afresh.
    static SettingsPane& open(List list);
    // The pane on screen, if any.
    static SettingsPane* current();

    List list() const { return list_; }
    // The application's entry in the list, and whether its switch is on.
    const QString& entry() const { return entry_; }
    bool switchedOn() const { return on_; }
    // Where the switch is drawn, in the window's coordinates.
    QRect switchArea() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    SettingsPane();
    void showList(List list);
    // The switch as the machine has it now.
    void readMachine();
    void flip();
    static nlohmann::json command(List list, bool on);

    List list_ = List::screenRecording;
    bool on_ = false;
    QString entry_;
    QString failure_;
};

}  // namespace vantoro::sim
