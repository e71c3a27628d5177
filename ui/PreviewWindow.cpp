#include "ui/PreviewWindow.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "ui/KeyInput.h"
#include "ui/PngWriter.h"
#include "ui/PreviewImage.h"
#include "ui/PreviewMenu.h"
#include "window/MainWindow.h"
#include "window/preview/DecodeWorkers.h"
#include "window/preview/PreviewForm.h"
#include "window/preview/ScreenReader.h"

PreviewWindow::PreviewWindow(QWidget* owner, window::MainWindow& behaviour)
    : QWidget(owner, Qt::Window), behaviour_(behaviour) {
  setObjectName(previewform::kWindowName);
  setAttribute(Qt::WA_DeleteOnClose);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(2);
  status_ = new QLabel(this);
  status_->setObjectName(previewform::kStatusName);
  status_->setWordWrap(true);
  status_->setContentsMargins(4, 2, 4, 4);
  layout_->addWidget(status_);
}

PreviewWindow::~PreviewWindow() {
  // A worker still decoding finds the mailbox closed and drops its picture.
  turns_.discard();
  mailbox_->close();
}

void PreviewWindow::showEntry(window::Preview preview) {
  preview_ = std::make_shared<const window::Preview>(std::move(preview));
  setWindowTitle(QString::fromStdString(preview_->title));
  if (preview_->kind.kind == window::ContentKind::kImage) {
    turns_.request();
    // Nothing of the last entry stays on screen under the new title.
    static const window::HexRows kNoRows{std::span<const unsigned char>()};
    setPane(new PreviewPaneWidget(window::Shown::kHex, kNoRows, this));
    status_->setText(QString::fromUtf8(previewform::kReading));
    // Sized to the picture's header where it is placed, not to a text's.
    sized_ = true;
    startDecode();
  } else {
    turns_.discard();
    showContent({});
  }
}

void PreviewWindow::startDecode() {
  const std::optional<window::DecodeJob> job = turns_.next();
  if (!job) return;
  // The worker holds the entry, the stop flag and the mailbox, and nothing
  // of the window: it may outlive it.
  const auto work = [preview = preview_, job = *job, mailbox = mailbox_, self = this] {
    QImage picture;
    try {
      window::PassDecodeGate(*job.stop);
      picture = DecodePreviewImage(*preview, job.stop.get());
    } catch (...) {
      // No picture: shown as hex, as one the decoder refuses. A result
      // always comes back, or no decode would start after this one.
    }
    mailbox->deliver(job.ticket, std::move(picture), [&] {
      // The mailbox is open, so the window is alive while this posts; a
      // call posted to a window that then goes is dropped with it.
      QMetaObject::invokeMethod(self, [self, ticket = job.ticket] { self->decoded(ticket); },
                                Qt::QueuedConnection);
    });
  };
  try {
    window::StartWorker(work);
  } catch (...) {
    // No thread to be had: the entry shows as hex, and the failure in the
    // error box.
    turns_.finished(job->ticket);
    showContent({});
    throw;
  }
}

void PreviewWindow::decoded(std::uint64_t ticket) {
  std::optional<QImage> picture = mailbox_->take(ticket);
  if (turns_.finished(ticket)) showContent(picture ? std::move(*picture) : QImage());
  // A result not wanted goes here; the next decode may start.
  picture.reset();
  startDecode();
}

void PreviewWindow::showContent(QImage picture) {
  const window::Preview& preview = *preview_;
  const window::Shown shown = window::ShownAs(preview, !picture.isNull());
  // The rows are made from the entry's bytes: the pane holds both.
  const auto rowsPane = [&](std::shared_ptr<const window::PaneRows> rows) {
    auto* pane = new PreviewPaneWidget(shown, *rows, this);
    pane->hold(std::shared_ptr<const void>(preview_));
    pane->hold(std::move(rows));
    return pane;
  };
  PreviewPaneWidget* pane = nullptr;
  if (shown == window::Shown::kImage) {
    pane = new PreviewPaneWidget(std::move(picture), this, zoom_);
  } else if (shown == window::Shown::kText) {
    pane = rowsPane(std::make_shared<const window::TextRows>(preview.content.bytes, preview.kind.encoding));
  } else {
    pane = rowsPane(std::make_shared<const window::HexRows>(preview.content.bytes));
  }
  setPane(pane);
  // Heard as what it shows: a picture by its name, rows by the title.
  pane_->setAccessibleName(QString::fromStdString(window::PaneName(preview, shown)));
  status_->setText(pane_->statusLine(preview.status));
  if (sized_) return;
  sized_ = true;
  // Qt's pixels are those of 96 dpi; a hex dump opens wide enough for its
  // rows as the font draws them. Later entries keep the window's size.
  const long long width = window::OpeningWidth(
      shown, 96, shown == window::Shown::kHex && pane_->rowCount() > 0 ? pane_->drawnWidth(0) : 0,
      pane_->chromeWidth());
  resize(static_cast<int>(std::min<long long>(width, 1 << 15)), previewform::kHeight);
}

void PreviewWindow::setPane(PreviewPaneWidget* pane) {
  if (pane_ != nullptr) {
    // A picture's zoom goes on to the next picture shown here.
    if (pane_->place().shown() == window::Shown::kImage) zoom_ = pane_->place().zoomState();
    // A key that steps may be on its way through the old pane.
    layout_->removeWidget(pane_);
    pane_->hide();
    pane_->setObjectName(QString());
    pane_->deleteLater();
  }
  pane_ = pane;
  pane_->setObjectName(previewform::kPaneName);
  pane_->setAccessibleName(windowTitle());
  connect(pane_, &PreviewPaneWidget::closeRequested, this, &QWidget::close);
  connect(pane_, &PreviewPaneWidget::statusChanged, status_,
          [this] {
            // "Чтение..." stays until the picture is back.
            if (!turns_.awaited()) status_->setText(pane_->statusLine(preview_->status));
          });
  layout_->insertWidget(0, pane_);
  pane_->show();
  pane_->setFocus();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  const keys::Key key = keyinput::KeyOf(*event);
  const keys::Command command = keys::CommandFor(keys::Place::kPreview, key, keyinput::ModifiersOf(*event));
  // The Menu key comes as the system's context-menu request, below.
  if (key == keys::Key::kMenu || pane_ == nullptr || !window::RunPreviewCommand(command, *this, pane_->place()))
    QWidget::keyPressEvent(event);
}

void PreviewWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (pane_ == nullptr) return;
  if (event->reason() == QContextMenuEvent::Mouse)
    showMenu(event->globalPos());
  else
    showMenuFromKey();
}

void PreviewWindow::showMenuFromKey() { showMenu(pane_->viewport()->mapToGlobal(QPoint(0, 0))); }

void PreviewWindow::showMenu(const QPoint& at) {
  const keys::Command chosen = ShowPreviewMenu(window::MenuStateOf(pane_->place()), at);
  // The choice may have closed the window or replaced its pane.
  if (pane_ != nullptr) window::RunPreviewCommand(chosen, *this, pane_->place());
}

void PreviewWindow::savePicture() {
  // The picture as decoded, at 1:1, whatever the view's zoom.
  behaviour_.savePicture(preview_->caption, [image = pane_->image()] { return EncodePng(image); });
}

void PreviewWindow::step(keys::Command command) { behaviour_.previewCommand(command); }

PreviewPaneWidget* PreviewWindow::imageView() const {
  return pane_ != nullptr && pane_->place().shown() == window::Shown::kImage ? pane_ : nullptr;
}

PreviewPaneWidget* PreviewWindow::rowsView() const {
  return pane_ != nullptr && pane_->place().shown() != window::Shown::kImage ? pane_ : nullptr;
}
