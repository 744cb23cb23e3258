#pragma once
// The entry point and the start-up sequence.
class QWidget;

namespace brevix {

class fmBrevix;
extern fmBrevix* gMainForm;   // the main window, created by sub_Main

// Runs the start-up sequence and then the window's event loop; returns the process exit code.
int sub_Main(int argc, char** argv);
// Moves the window to the bottom-right corner of its screen, 375 twips above the bottom edge.
void PlaceMainForm(QWidget& window);

}  // namespace brevix
