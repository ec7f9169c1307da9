#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

// One column of a table's rows as the data packet reads them and the in-memory dataset keeps them: per row an
// integer or the offset of a text, the text's length (0 for an integer, -1 for null) and the texts one after the
// other in UTF-8. The packet hands its columns to the dataset as they are, so the rows are held once.
struct TColumnData
{
    std::vector<qint64> Num; // the integer, or the offset of the text in Text
    std::vector<qint32> Len; // the text's length in bytes, 0 for an integer; -1 for null
    std::string Text;
    size_t Garbage = 0; // bytes of Text no row refers to any more
};
