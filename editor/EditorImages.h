#pragma once
// The editor's image list: the pictures its commands and status panels show,
// by the numbers the window uses (30 unlocked, 31 locked, 19 security).
#include <QIcon>

namespace pellor::editor {

enum EditorImage {
    ImgSecurity = 19,
    ImgUnlocked = 30,
    ImgLocked = 31,
    // Pictures of commands the platform style has none for.
    ImgModify = 100,
    ImgPrint = 101,
    ImgPicture = 102,
};

// The picture of an image number (an empty icon for an unknown number).
QIcon editorImage(int index);

} // namespace pellor::editor
