#pragma once
// What a desktop expects of the application: Qt's own texts in the window's language, the
// program's icon and the name of its desktop entry, and its window brought to the front when the
// program is started again.
class QApplication;
class QWidget;

namespace brevix {

// The name of the desktop entry (without ".desktop"); also the id of the AppStream component.
inline constexpr const char* kDesktopFileName = "local.brevix.Brevix";

// Loads Qt's Traditional Chinese texts whatever the locale (the window is Chinese, so the buttons
// of Qt's boxes read 是/否, 確定/取消), and sets the application's icon and desktop file name.
// True when Qt's translation was found and installed.
bool PrepareDesktopApplication(QApplication& app);

// Shows the window (also when it was minimised), raises it above the others and asks for the
// keyboard.
void BringToFront(QWidget& window);

}  // namespace brevix
