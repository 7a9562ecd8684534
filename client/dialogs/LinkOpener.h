#pragma once

#include <QUrl>

// The links of the client's own pages: web and mail addresses go to the desktop's
// handler, folders to the file manager as file addresses. Nothing is ever run as a
// command built from a link.
class LinkOpener
{
public:
    // What to hand to the desktop for link: http, https and mailto as they are, an
    // existing folder (file address or plain path) as a file address; empty otherwise.
    static QUrl target(const QUrl &link);
    // Opens target(link); false when there is nothing to open or the desktop failed.
    static bool open(const QUrl &link);
};
