#pragma once

#include "net/JobAddress.h"

#include <QMenu>

#include <functional>
#include <optional>

// The overview's context menu for the row under the mouse: what the window's buttons do,
// named for the row, and on a job row also Duplicate. On the empty area it offers a new job.
// Each entry calls what the window gives for it, so the menu and the buttons act alike.
class OverviewMenu : public QMenu
{
    Q_OBJECT

public:
    enum Entry { RunNow, Stop, Edit, Toggle, Duplicate, Delete, Create };

    // What the row shows; the entries follow it.
    struct Row
    {
        std::optional<JobAddress> address;
        bool enabled = true;
        bool running = false;
    };

    using Handler = std::function<void(Entry)>;

    OverviewMenu(const Row &row, const Handler &handler, QWidget *parent = nullptr);

    // The menu's entry of that kind; nullptr when the row has none.
    QAction *entry(Entry kind) const;

    // What an entry says for the row, with its mnemonic; the window's menu bar names its
    // entries alike. Without a row, the words for a job.
    static QString text(Entry kind, const Row &row);
    // Whether the entry can act on the row now: Stop only while something runs.
    static bool canAct(Entry kind, const Row &row);

private:
    QAction *add(Entry kind, const QString &text, const QString &shortcutHint = {});

    Handler m_handler;
};
