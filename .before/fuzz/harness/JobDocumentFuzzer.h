#pragma once

#include <QByteArrayView>
#include <QString>

// The job document reader and writer on hostile text (FuzzInput::text of the input). A
// document the service accepts must read back from its own writing: the second writing
// equals the first, with as many triggers and tasks; the same holds for the document
// layer alone, and again after one evaluation pass has let the triggers fire.
class JobDocumentFuzzer
{
public:
    // Empty when all holds; otherwise what did not.
    static QString check(QByteArrayView input);
};
