// The help window on Qt: a splitter with the contents list and search field on the left and a
// text browser on the right. The panels are read once, when the libraries are set.
#include "corvel/help.h"

#include "internal.h"
#include "platform/system/helplib.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <map>
#include <sstream>

namespace corvel {

namespace ps = platform::system;

// Shows help panels from libraries in a window of its own and answers queries about them.
// setLibraries fills `panels` and the index `byNumber`, and the lists, the lookups and the search
// read from these two. Every page goes through showText, which records its number and links and
// brings the window up; a panel reaches it through showPanelAt, from a list row, a link or a
// number. Positions in `panels` and panel numbers are both integers but not the same thing:
// `listedPanels` holds positions, `currentLinks` holds numbers.
struct IHelpWindow::Impl {
  QPointer<QWidget> frame;
  QListWidget* list = nullptr;
  QLineEdit* searchField = nullptr;
  QTextBrowser* text = nullptr;
  std::vector<ps::HelpPanel> panels;  // in library order
  std::map<int, std::size_t> byNumber;
  std::vector<int> listedPanels;      // what each row of the list leads to
  int wanted = 0, found = 0;
  int general = 0, keys = 0;
  int current = 0;
  std::vector<int> currentLinks;

  // Null for a number that no library holds. The pointer goes into `panels`, so it is good only
  // until the next setLibraries.
  const ps::HelpPanel* panel(int n) const {
    auto it = byNumber.find(n);
    return it == byNumber.end() ? nullptr : &panels[it->second];
  }

  // `order` holds positions in `panels`, not panel numbers. The list and `listedPanels` are
  // rebuilt together so that a row leads to its own panel: with order {2, 0}, row 0 shows and
  // opens panels[2].
  void fillList(const std::vector<std::size_t>& order) {
    list->clear();
    listedPanels.clear();
    for (std::size_t i : order) {
      const auto& p = panels[i];
      list->addItem(QString::fromUtf8(p.title.empty() ? "(untitled)" : p.title.c_str()));
      listedPanels.push_back(static_cast<int>(i));
    }
  }

  // Title and html go into the page as markup, so plain text has to pass through escape first.
  // Pages that are no panel give number 0 and no links, which leaves currentPanel at 0 and
  // followLink with nothing to accept.
  void showText(const std::string& title, const std::string& html, int number,
                std::vector<int> links) {
    current = number;
    currentLinks = std::move(links);
    text->setHtml(QString::fromUtf8(("<h2>" + title + "</h2>" + html).c_str()));
    if (frame) {
      frame->show();
      frame->raise();
    }
  }

  // Goes through the text once, so the ampersand of a replacement is not replaced again. Bytes
  // above 127 pass unchanged, which keeps UTF-8 sequences whole.
  static std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
      }
    }
    return out;
  }

  // `index` is a position in `panels` and is not checked here. The pre-wrap style keeps the line
  // breaks and runs of spaces of the body, which HTML would otherwise fold.
  void showPanelAt(std::size_t index) {
    const auto& p = panels[index];
    std::string html = "<div style=\"white-space: pre-wrap\">";
    std::vector<int> links;
    for (const auto& run : ps::helpRuns(p.body)) {
      // A link of 0 marks plain text. A run that leads to panel 120 becomes an anchor to
      // "panel:120", the form that the anchorClicked handler takes apart.
      if (run.link) {
        links.push_back(run.link);
        html += "<a href=\"panel:" + std::to_string(run.link) + "\">" + escape(run.text) + "</a>";
      } else {
        html += escape(run.text);
      }
    }
    html += "</div>";
    // The text may hold bytes of the workstation code page: Qt takes what is not UTF-8 as is.
    showText(escape(p.title), html, p.number, std::move(links));
  }
};

IHelpWindow::IHelpWindow(const Settings& settings, IWindow* owner) : impl_(std::make_unique<Impl>()) {
  detail::ensureWindowSystem();
  QWidget* parent = owner ? detail::widgetOrNull(owner) : nullptr;
  // The owner's top-level window becomes the Qt parent, so Qt deletes this frame along with it;
  // `frame` is a QPointer to notice that. Qt::Window keeps it a separate window in spite of the
  // parent.
  auto* frame = new QWidget(parent ? parent->window() : nullptr, Qt::Window);
  frame->setWindowTitle(detail::qs(settings.title));
  frame->resize(720, 480);
  auto* split = new QSplitter(frame);
  auto* left = new QWidget(split);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* search = new QLineEdit(left);
  search->setPlaceholderText("Search");
  auto* list = new QListWidget(left);
  leftLayout->addWidget(search);
  leftLayout->addWidget(list);
  auto* text = new QTextBrowser(split);
  // With its own link handling on, the browser would try to load "panel:120" as a document. Clicks
  // still arrive through anchorClicked.
  text->setOpenLinks(false);
  split->addWidget(left);
  split->addWidget(text);
  split->setStretchFactor(1, 3);
  auto* layout = new QHBoxLayout(frame);
  layout->addWidget(split);
  impl_->frame = frame;
  impl_->list = list;
  impl_->searchField = search;
  impl_->text = text;

  // The handlers keep a bare pointer to the Impl. The frame is their context object, so the
  // connections end when it is deleted.
  Impl* impl = impl_.get();
  QObject::connect(list, &QListWidget::itemActivated, frame, [impl](QListWidgetItem* item) {
    int row = impl->list->row(item);
    if (row >= 0 && static_cast<std::size_t>(row) < impl->listedPanels.size())
      impl->showPanelAt(static_cast<std::size_t>(impl->listedPanels[static_cast<std::size_t>(row)]));
  });
  // A single click is passed on as an activation, so that mouse and keyboard share the handler
  // above.
  QObject::connect(list, &QListWidget::itemClicked, frame, [impl](QListWidgetItem* item) {
    emit impl->list->itemActivated(item);
  });
  QObject::connect(text, &QTextBrowser::anchorClicked, frame, [this](const QUrl& url) {
    QString s = url.toString();
    // Skips the six characters of "panel:". A rest that is no number gives 0, which is never in
    // `byNumber`, so show puts up its message page.
    if (s.startsWith("panel:")) show(s.mid(6).toInt());
  });
  QObject::connect(search, &QLineEdit::returnPressed, frame,
                   [this, search] { this->search(detail::ss(search->text())); });
  // Comes last because it fills the list and clears the text through the pointers set above.
  setLibraries(settings.libraries);
}

// The frame may have gone already with the owner's window. Deleting it takes the list, the search
// field and the browser along, while the Impl that their handlers use still exists.
IHelpWindow::~IHelpWindow() {
  if (impl_->frame) delete impl_->frame.data();
}

// Replaces all panels by those of the named libraries, separated by white space, and hides the
// window. A library that can't be found or read counts in `wanted` but not in `found`, and the
// others are still loaded. Returns the number found.
int IHelpWindow::setLibraries(const std::string& names) {
  Impl& m = *impl_;
  m.panels.clear();
  m.byNumber.clear();
  m.wanted = m.found = 0;
  std::istringstream in(names);
  std::string name;
  while (in >> name) {
    ++m.wanted;
    // As the editor looks for them: the current directory first, then along HELP.
    auto path = ps::findHelpLibrary(name, true);
    if (!path) continue;
    auto content = ps::readHelpLibrary(*path);
    if (!content) continue;
    ++m.found;
    // A panel without a number, or with one already taken, still goes into `panels`: it can be
    // listed and searched, but not reached by number. The size before push_back is the position
    // the panel is about to get, so the third panel is entered as 2.
    for (auto& p : ps::parseHelpLibrary(*content)) {
      // The first library that holds a number keeps it.
      if (p.number && !m.byNumber.count(p.number)) m.byNumber[p.number] = m.panels.size();
      m.panels.push_back(std::move(p));
    }
  }
  // The rows still hold positions in the old `panels`, so the list has to be rebuilt before it is
  // used again.
  showContents();
  m.text->clear();
  m.current = 0;
  if (m.frame) m.frame->hide();
  return m.found;
}

// Also true when no library was named, as both counts are then 0.
bool IHelpWindow::librariesFound() const { return impl_->found == impl_->wanted; }

IHelpWindow& IHelpWindow::setGeneralPanel(int panel) {
  impl_->general = panel;
  return *this;
}
IHelpWindow& IHelpWindow::setKeysPanel(int panel) {
  impl_->keys = panel;
  return *this;
}
int IHelpWindow::generalPanel() const { return impl_->general; }

// An unknown number still opens the window, with the full contents and a message page; only the
// result tells the caller. A number left at 0 by setGeneralPanel or setKeysPanel ends here too.
bool IHelpWindow::show(int panel) {
  Impl& m = *impl_;
  auto it = m.byNumber.find(panel);
  if (it == m.byNumber.end()) {
    showContents();
    m.showText("Help", "<p>There is no help panel " + std::to_string(panel) +
                           " in the help libraries; the contents are listed.</p>",
               0, {});
    return false;
  }
  m.showPanelAt(it->second);
  return true;
}

void IHelpWindow::showGeneral() { show(impl_->general); }
void IHelpWindow::showKeys() { show(impl_->keys); }

// Lists the panels in library order. It raises a window that is visible but doesn't open a hidden
// one, and the page on the right stays.
void IHelpWindow::showContents() {
  std::vector<std::size_t> order(impl_->panels.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  impl_->fillList(order);
  if (impl_->frame && impl_->frame->isVisible()) impl_->frame->raise();
}

// Sorts positions and leaves `panels` in place, since `byNumber` points into it. The sort is
// stable, so titles that differ only in case stay in library order.
void IHelpWindow::showIndex() {
  std::vector<std::size_t> order(impl_->panels.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto& p = impl_->panels;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return QString::fromUtf8(p[a].title.c_str()).compare(QString::fromUtf8(p[b].title.c_str()),
                                                          Qt::CaseInsensitive) < 0;
  });
  impl_->fillList(order);
  impl_->showText("Index", "<p>The panels by title are listed on the left.</p>", 0, {});
}

void IHelpWindow::showUsingHelp() {
  impl_->showText(
      "Using help",
      "<p>The list on the left holds the panels of the help libraries. Choose one to read it. "
      "Underlined words lead to other panels. Type words into the search field and press Enter "
      "to list the panels that hold all of them.</p>",
      0, {});
}

// Lists the panels that hold every word, in any order and ignoring case, and returns their
// numbers. Words match inside longer ones: "print page" finds a panel with "printer" and "pages".
// Without any word nothing matches and the list becomes empty. The result can hold 0 for panels
// without a number.
std::vector<int> IHelpWindow::search(const std::string& words) {
  Impl& m = *impl_;
  QStringList wanted = QString::fromUtf8(words.c_str()).split(' ', Qt::SkipEmptyParts);
  std::vector<std::size_t> hits;
  std::vector<int> numbers;
  for (std::size_t i = 0; i < m.panels.size(); ++i) {
    // The line break keeps a word from matching across the end of the title and the start of the
    // body.
    QString all = QString::fromUtf8((m.panels[i].title + "\n" + ps::helpPlainText(m.panels[i].body)).c_str());
    bool every = !wanted.isEmpty();
    for (const QString& w : wanted) every = every && all.contains(w, Qt::CaseInsensitive);
    if (!every) continue;
    hits.push_back(i);
    numbers.push_back(m.panels[i].number);
  }
  m.fillList(hits);
  // Shows words that came from the program. After Enter the field holds them already, and setText
  // doesn't emit returnPressed, so the search isn't started again.
  if (m.searchField->text() != QString::fromUtf8(words.c_str()))
    m.searchField->setText(QString::fromUtf8(words.c_str()));
  return numbers;
}

void IHelpWindow::hide() {
  if (impl_->frame) impl_->frame->hide();
}

bool IHelpWindow::isShown() const { return impl_->frame && impl_->frame->isVisible(); }
int IHelpWindow::currentPanel() const { return impl_->current; }
// Empty while a message page is shown, as its number 0 has no entry.
std::string IHelpWindow::currentTitle() const {
  const ps::HelpPanel* p = impl_->panel(impl_->current);
  return p ? p->title : std::string();
}
std::string IHelpWindow::currentText() const { return detail::ss(impl_->text->toPlainText()); }
bool IHelpWindow::hasPanel(int panel) const { return impl_->panel(panel) != nullptr; }
std::string IHelpWindow::panelTitle(int panel) const {
  const ps::HelpPanel* p = impl_->panel(panel);
  return p ? p->title : std::string();
}
// Numbers in ascending order, from the map; panels that `byNumber` left out are missing here.
std::vector<int> IHelpWindow::panels() const {
  std::vector<int> out;
  for (const auto& [n, i] : impl_->byNumber) out.push_back(n);
  return out;
}
std::vector<std::string> IHelpWindow::listed() const {
  std::vector<std::string> out;
  for (int i = 0; i < impl_->list->count(); ++i) out.push_back(detail::ss(impl_->list->item(i)->text()));
  return out;
}
// Takes only a number linked from the page on show. True means that the link was there: if its
// panel is in no library, show has put up the message page instead.
bool IHelpWindow::followLink(int panel) {
  const auto& l = impl_->currentLinks;
  if (std::find(l.begin(), l.end(), panel) == l.end()) return false;
  show(panel);
  return true;
}

}  // namespace corvel
