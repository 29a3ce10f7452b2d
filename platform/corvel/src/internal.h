// The layer's private side: how IWindow objects sit on Qt widgets.
#pragma once

#include "front.h"

#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QFont;
class QMenu;
class QPainter;

namespace corvel::detail {

inline QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
inline std::string ss(const QString& s) { return s.toStdString(); }
QString fromBytes(std::string_view text, ITextEncoding enc);
// "~File" and "&File" to Qt's "&File"; "~~" to "~".
QString mnemonicText(const std::string& text);
std::string plainMnemonicText(const QString& qtText);  // back to the layer's form ("&File")

// Qt's key codes and the layer's virtual keys, read from one table both ways: the window turns
// a key press into a virtual key, the test responder a virtual key into a key press. A key the
// table does not hold is IKeyboardEvent::none, or Qt::Key_unknown the other way.
IKeyboardEvent::VirtualKey virtualKeyOf(int qtKey);
int qtKeyOf(IKeyboardEvent::VirtualKey key);

QFont toQFont(const IFont& f);                 // point-sized, for widgets
QFont toQFontForDpi(const IFont& f, int dpi);  // pixel-sized for a device
IFont fromQFont(const QFont& f);
QColor toQColor(const IColor& c);
IColor fromQColor(const QColor& c);
QRect toQRect(const IRectangle& r);
IRectangle fromQRect(const QRect& r);

IWindow* windowOf(const QObject* o);
// The widget that children of this window are made in (null for top-level windows).
QWidget* containerOf(IWindow* parent);  // the IWindow of a widget, or null
QWidget* widgetOf(const IWindow& w);  // throws IInvalidRequest when gone
QWidget* widgetOrNull(const IWindow* w);

// Canvas surface kept for painting.
class CanvasWidget : public QWidget {
 public:
  explicit CanvasWidget(QWidget* parent);
  QImage surface;
  QRegion needsPaint;  // areas the paint handlers must redraw
  QRegion pendingShow;  // exposed while a graphic context was open; shown when it ends
  bool acceptsFocusClick = false;
  void ensureSurface();
  void flush(const QRect& r);  // show what was drawn into the surface
  int outsidePainters = 0;
  QPainter* painter = nullptr;  // shared by the graphic contexts open on this canvas
  bool inPaint = false;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
};

// The Qt side of a window: its widget and the bridge that carries the widget's events to it.
struct WindowNative {
  QPointer<QWidget> widget;
};

// Responder hooks: the test kit (test_responder.cpp, a library of its own) sets them when it is
// loaded; without it each answers that no responder is installed.
struct ResponderHooks {
  bool (*installed)();
  bool (*messageBox)(const std::string& title, const std::string& text, unsigned style, int& response);
  bool (*dialog)(IFrameWindow* frame);
  bool (*fileDialog)(const std::string& title, IWindow* pane, bool& ok, std::vector<std::string>& chosen);
  bool (*fontDialog)(const std::string& title, bool& ok, IFont& chosen);
};
void setResponderHooks(const ResponderHooks& hooks);
bool responderInstalled();
// Message box: answers true and sets response when a responder took it.
bool responderMessageBox(const std::string& title, const std::string& text, unsigned style, int& response);
// Modal dialog: called once the dialog shows; answers false when no responder is installed.
bool responderDialog(IFrameWindow* frame);
bool responderFileDialog(const std::string& title, IWindow* pane, bool& ok,
                         std::vector<std::string>& chosen);
bool responderFontDialog(const std::string& title, bool& ok, IFont& chosen);
bool offscreenPlatform();
// No display: the offscreen or the minimal platform.
bool headlessPlatform();
// Headless and no test responder: a modal wait is answered at once. `what` and `answer` go to
// standard error on one line.
bool answerAtOnce();
void reportAnswer(const std::string& what, const std::string& answer);

}  // namespace corvel::detail
