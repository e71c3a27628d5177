#include "ui/PreviewWindow.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/KeyInput.h"
#include "ui/PngWriter.h"
#include "ui/PreviewImage.h"
#include "ui/PreviewMenu.h"
#include "window/MainWindow.h"
#include "window/preview/PreviewForm.h"

PreviewWindow::PreviewWindow(window::Preview preview, QWidget* owner, window::MainWindow& behaviour)
    : QWidget(owner, Qt::Window), behaviour_(behaviour), preview_(std::move(preview)) {
  setObjectName(previewform::kWindowName);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(preview_.title));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  QImage picture = DecodePreviewImage(preview_);
  const window::Shown shown = window::ShownAs(preview_, !picture.isNull());
  if (shown == window::Shown::kImage) {
    pane_ = new PreviewPaneWidget(std::move(picture), this);
  } else if (shown == window::Shown::kText) {
    textRows_ = std::make_unique<window::TextRows>(preview_.content.bytes, preview_.kind.encoding);
    pane_ = new PreviewPaneWidget(
        shown, textRows_->rowCount(),
        [rows = textRows_.get()](std::size_t i) { return QString::fromStdString(rows->row(i)); },
        this);
  } else {
    hexRows_ = std::make_unique<window::HexRows>(preview_.content.bytes);
    pane_ = new PreviewPaneWidget(
        shown, hexRows_->rowCount(),
        [rows = hexRows_.get()](std::size_t i) { return QString::fromStdString(rows->row(i)); },
        this);
  }
  pane_->setObjectName(previewform::kPaneName);
  pane_->setAccessibleName(windowTitle());
  connect(pane_, &PreviewPaneWidget::closeRequested, this, &QWidget::close);
  layout->addWidget(pane_);
  pane_->setFocus();

  status_ = new QLabel(QString::fromStdString(preview_.status), this);
  status_->setObjectName(previewform::kStatusName);
  status_->setWordWrap(true);
  status_->setContentsMargins(4, 2, 4, 4);
  layout->addWidget(status_);
  // Qt's pixels are those of 96 dpi; a hex dump opens wide enough for its
  // rows as the font draws them.
  const long long width = window::OpeningWidth(shown, 96, shown == window::Shown::kHex && pane_->rowCount() > 0
                                                              ? pane_->drawnWidth(0) : 0,
                                               pane_->chromeWidth());
  resize(static_cast<int>(std::min<long long>(width, 1 << 15)), previewform::kHeight);
}

PreviewWindow::~PreviewWindow() = default;

PreviewPaneWidget* PreviewWindow::imageView() const {
  return pane_->place().shown() == window::Shown::kImage ? pane_ : nullptr;
}

PreviewPaneWidget* PreviewWindow::rowsView() const {
  return pane_->place().shown() == window::Shown::kImage ? nullptr : pane_;
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  const keys::Key key = keyinput::KeyOf(*event);
  const keys::Command command = keys::CommandFor(keys::Place::kPreview, key, keyinput::ModifiersOf(*event));
  // The Menu key comes as the system's context-menu request, below.
  if (key == keys::Key::kMenu || !window::RunPreviewCommand(command, *this, pane_->place()))
    QWidget::keyPressEvent(event);
}

void PreviewWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Mouse)
    showMenu(event->globalPos());
  else
    showMenuFromKey();
}

void PreviewWindow::showMenuFromKey() {
  showMenu(pane_->viewport()->mapToGlobal(QPoint(0, 0)));
}

void PreviewWindow::showMenu(const QPoint& at) {
  const keys::Command chosen = ShowPreviewMenu(window::MenuStateOf(pane_->place()), at);
  window::RunPreviewCommand(chosen, *this, pane_->place());
}

void PreviewWindow::savePicture() {
  // The picture as decoded, at 1:1, whatever the view's zoom.
  behaviour_.savePicture(preview_.caption, [image = pane_->image()] { return EncodePng(image); });
}
