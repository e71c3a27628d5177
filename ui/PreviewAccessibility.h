// What a screen reader finds in a Qt preview window: a frame named by its
// title whose description is the status line (a change of it announced),
// and its pane, a picture named
// by window::PaneName or rows read through the Text interface, the caret on
// the current row. ui/Accessibility's factory hands preview windows and
// panes to these.
#pragma once

#include <QString>
#include <cstddef>

class QAccessibleInterface;
class QObject;
class PreviewPaneWidget;

namespace previewaccess {

// The interface for `object` when it is a preview window or its pane, else
// null.
QAccessibleInterface* InterfaceFor(QObject* object);

// The row the caret is on: the pane's current row.
std::size_t CaretRow(const PreviewPaneWidget& pane);
// Puts the caret on `row`: it becomes the current row, kept on screen.
void MoveCaret(PreviewPaneWidget& pane, std::size_t row);

// Tells a screen reader where the caret now is (it follows the current row).
void AnnounceCaret(PreviewPaneWidget* pane);

}  // namespace previewaccess
