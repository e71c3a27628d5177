#include "ui/ToolkitOptions.h"

namespace {

using Value = window::ToolkitOption::Value;

// Where Qt reads them: QCoreApplication (-qmljsdebugger), QGuiApplication
// (the platform, the first window, -plugin, -reverse, -session, -style,
// -testability), QApplication (-stylesheet, -widgetcount) and the X11
// platform (-display, -name, -visual, the grab switches; -geometry, -title
// and -icon too, there). Only the ones marked kNextOrJoined take "=VALUE".
constexpr window::ToolkitOption kOptions[] = {
    {"-platform", Value::kNext},
    {"-platformpluginpath", Value::kNext},
    {"-platformtheme", Value::kNext},
    {"-plugin", Value::kNext},
    {"-qwindowgeometry", Value::kNext},
    {"-geometry", Value::kNext},
    {"-qwindowtitle", Value::kNext},
    {"-title", Value::kNext},
    {"-qwindowicon", Value::kNext},
    {"-icon", Value::kNext},
    {"-session", Value::kNext},
    {"-display", Value::kNext},
    {"-name", Value::kNext},
    {"-visual", Value::kNext},
    {"-style", Value::kNextOrJoined},
    {"-stylesheet", Value::kNextOrJoined},
    {"-qmljsdebugger", Value::kNextOrJoined},
    {"-reverse", Value::kNone},
    {"-testability", Value::kNone},
    {"-widgetcount", Value::kNone},
    {"-nograb", Value::kNone},
    {"-dograb", Value::kNone},
};

}  // namespace

std::span<const window::ToolkitOption> ToolkitOptions() { return kOptions; }
