/*
 * Implements the automation-style facade over the Book readers. Workbooks::Open reads a Book and
 * wraps it in a Workbook, which makes one Worksheet per sheet; the most recently opened workbook,
 * the last in the list, is the active one. A Worksheet reads its sheet through the Book only on
 * first use and keeps the pointer. Application owns the workbooks and a WorkbookWindow it creates
 * on first use, and keeps the window's selected tab and the workbook's active index in step in
 * both directions: a tab change is pushed into the workbook by a signal, and ActiveSheet pulls the
 * window's current tab. Quit tears everything down once, and window() returns nullptr from then
 * on.
 */
#include "platform/excel/ExcelApplication.h"

#include "platform/excel/WorkbookWindow.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace pellor::excel {

QString Worksheet::Name() const
{
    // QStringList::value gives an empty string for an index outside the list rather than failing.
    return m_book->book().sheetNames().value(m_index);
}

const Sheet &Worksheet::sheet() const
{
    // Book::sheet may throw BookError; m_sheet is then left null, so the next call tries to read
    // the sheet again.
    if (!m_sheet)
        m_sheet = &m_book->book().sheet(m_index);
    return *m_sheet;
}

Workbook::Workbook(std::unique_ptr<Book> book) : m_book(std::move(book))
{
    // Worksheets get 0-based indices, while Worksheets(index) is 1-based: index 1 maps to
    // m_sheets[0].
    for (int i = 0; i < m_book->sheetCount(); ++i)
        m_sheets.push_back(std::make_unique<Worksheet>(this, i));
    m_active = m_book->activeSheetIndex();
}

Worksheet *Workbook::Worksheets(int index)
{
    if (index < 1 || index > int(m_sheets.size()))
        return nullptr;
    return m_sheets[size_t(index - 1)].get();
}

void Workbook::setActiveIndex(int index)
{
    // Indices outside the sheets are ignored and the previous active sheet stays.
    if (index >= 0 && index < int(m_sheets.size()))
        m_active = index;
}

Workbook *Workbooks::Open(const QString &fileName)
{
    // Book::open throws before anything is added, so a failed open leaves the list and the active
    // workbook unchanged.
    m_books.push_back(std::make_unique<Workbook>(Book::open(fileName)));
    return m_books.back().get();
}

Workbook *Workbooks::Item(int index) const
{
    if (index < 1 || index > int(m_books.size()))
        return nullptr;
    return m_books[size_t(index - 1)].get();
}

void Workbooks::Close()
{
    // Destroys every Workbook, so the pointers earlier returned by Open, Item and Worksheets must
    // not be used afterwards.
    m_books.clear();
}

Application::Application(QWidget *windowOwner, QObject *parent) : QObject(parent), m_owner(windowOwner) {}

Application::~Application()
{
    // Quit is guarded by m_quit, so destroying the object after an explicit Quit does nothing
    // more.
    Quit();
}

WorkbookWindow *Application::window()
{
    if (m_quit)
        return nullptr;
    if (!m_window) {
        m_window = new WorkbookWindow(m_owner);
        // A tab chosen in the window becomes the active sheet of the active workbook; with no
        // workbook open, nothing is emitted.
        connect(m_window, &WorkbookWindow::currentSheetChanged, this, [this](int index) {
            if (Workbook *b = m_books.active()) {
                b->setActiveIndex(index);
                emit activeSheetChanged(index);
            }
        });
    }
    Workbook *active = m_books.active();
    // The tabs are rebuilt only when the active workbook has changed since the last call, for
    // example after another Open, so repeated calls keep the user's tab.
    if (active != m_shown) {
        m_shown = active;
        m_window->setBook(active ? &active->book() : nullptr, active ? active->activeIndex() : 0);
    }
    return m_window;
}

void Application::setVisible(bool visible)
{
    m_visible = visible;
    if (visible) {
        WorkbookWindow *w = window();
        if (!w)
            return;
        if (Workbook *b = m_books.active())
            w->setWindowTitle(QStringLiteral("%1 - 工作簿").arg(QFileInfo(b->FullName()).fileName()));
        if (!w->isVisible() && m_owner) {
            // Beside the owner, on its screen, where it does not cover the owner.
            const QRect o = m_owner->frameGeometry();
            // Falls back to a 1280×800 area when the owner has no screen.
            QRect avail = m_owner->screen() ? m_owner->screen()->availableGeometry() : QRect(0, 0, 1280, 800);
            // Right of the owner, else left of it, else as wide as the room on
            // the wider side allows.
            const int rightRoom = avail.right() - o.right() - 8;
            const int leftRoom = o.left() - avail.left() - 8;
            int width = w->width();
            if (width > rightRoom && width > leftRoom)
                width = qMax(qMax(rightRoom, leftRoom), 320);
            const bool right = rightRoom >= width || rightRoom >= leftRoom;
            w->resize(width, w->height());
            const int x = right ? qMin(o.right() + 8, avail.right() - width) : qMax(avail.left(), o.left() - width - 8);
            w->move(x, qMax(avail.top(), o.top()));
        }
        w->show();
        w->raise();
    } else if (m_window) {
        m_window->hide();
    }
}

bool Application::Visible() const
{
    // Reports false when the user has closed the window, even if setVisible(true) was the last
    // call.
    return m_visible && m_window && m_window->isVisible();
}

Worksheet *Application::ActiveSheet()
{
    Workbook *b = m_books.active();
    if (!b)
        return nullptr;
    // The window's tab is taken only when the window shows this workbook; otherwise the stored
    // active index is used.
    if (m_window && m_shown == b)
        b->setActiveIndex(m_window->currentSheet());
    return b->Worksheets(b->activeIndex() + 1);
}

void Application::Quit()
{
    if (m_quit)
        return;
    m_quit = true;
    m_visible = false;
    if (m_window) {
        // The tabs are emptied before the window is deleted; m_window is a QPointer, so it becomes
        // null once the widget is gone.
        m_window->setBook(nullptr, 0);
        delete m_window.data();
    }
    m_shown = nullptr;
    m_books.Close();
}

} // namespace pellor::excel
