// The folder chooser.
#pragma once

#include <QString>

class QWidget;

// Shows a modal folder chooser owned by `owner`, with `prompt` as its title,
// that accepts only folders of the file system. Gives back the chosen folder's
// path without a closing separator (except for the root, "/"), or the empty
// text when the user cancels.
QString SelectDir(const QString& prompt, QWidget* owner);
