#include "ui/PreviewWindow.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/PreviewImage.h"
#include "window/preview/PreviewForm.h"
#include "window/preview/ScreenReader.h"

PreviewWindow::PreviewWindow(window::Preview preview, QWidget* owner)
    : QWidget(owner, Qt::Window), preview_(std::move(preview)) {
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
  pane_->setAccessibleName(QString::fromStdString(window::PaneName(preview_, shown)));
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
