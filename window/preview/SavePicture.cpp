#include "window/preview/SavePicture.h"

#include <algorithm>
#include <optional>

#include "archive/codepage.h"
#include "archive/errors.h"
#include "archive/io/output_file.h"
#include "window/Dialogs.h"

namespace window {

std::string PngName(const std::string& caption) {
  const std::size_t slash = caption.find_last_of("/\\");
  std::string name = lod::Printable(slash == std::string::npos ? caption : caption.substr(slash + 1));
  std::replace(name.begin(), name.end(), '?', '_');
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  return name + "." + kPictureExtension;
}

void SavePicture(Dialogs& dialogs, const std::string& caption, const lod::io::FileId& archive,
                 const std::function<std::vector<unsigned char>()>& encodePng) {
  const std::optional<std::string> path = dialogs.savePicture(PngName(caption));
  if (!path) return;
  // A large picture's file may need more memory than there is: that is
  // said as every other failure for memory is.
  lod::GuardMemory([&] {
    const std::vector<unsigned char> png = encodePng();
    lod::io::OutputFile file(*path, archive);
    file.Write(png.data(), png.size());
    file.Commit();
  });
}

}  // namespace window
