/*
 * Loads a server answer as XML and refuses anything that is not exactly one document of the
 * expected kind. After the parse it runs three checks: the raw bytes begin and end with markup,
 * the top level holds one element and no text, and the root is not html and passes the caller's
 * check.
 */
#include "net/ServerDocument.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/XMLHelpers.h"
#include "net/ServerText.h"

namespace {
// Only ASCII space, tab, CR and LF count as blank.
bool IsBlank(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    return true;
}

// The parser is lenient at the top level: it drops text before and after the document element and takes
// further elements beside it. A document starts and ends with markup.
bool MarkupAtBothEnds(const QByteArray& bytes)
{
    // A UTF-8 byte order mark is skipped. Both "ok<list/>" and "<list/>done" fail, as does an
    // empty or all-blank answer.
    qsizetype begin = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    qsizetype end = bytes.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (begin < end && blank(bytes[begin]))
        ++begin;
    while (end > begin && blank(bytes[end - 1]))
        --end;
    return end > begin && bytes[begin] == '<' && bytes[end - 1] == '>';
}

bool SingleDocumentElement(const TXMLDocument& doc)
{
    int elements = 0;
    // Comments, declarations and other node kinds at the top level are ignored.
    for (TXMLNode node = doc.Doc().first_child(); node; node = node.next_sibling()) {
        switch (node.type()) {
        case pugi::node_element:
            ++elements;
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            if (!IsBlank(node.value()))
                return false;
            break;
        default:
            break;
        }
    }
    return elements == 1;
}
} // namespace

void LoadServerDocument(TXMLDocument& doc, const QByteArray& answer, const QString& operation,
                        const std::function<bool(TXMLNode root)>& check)
{
    const auto refuse = [&] {
        throw Exception(Fmt(Translate("Ответ сервера на запрос \"%s\" не является ожидаемым документом. Первая "
                                      "строка ответа: \"%s\""),
                            operation, FirstLineOf(answer)));
    };
    // A parse error becomes the same refusal, so callers see one message for any wrong answer.
    try {
        doc.LoadFromBytes(answer);
    } catch (const Exception&) {
        refuse();
    }
    if (!MarkupAtBothEnds(answer) || !SingleDocumentElement(doc))
        refuse();
    const TXMLNode root = doc.DocumentElement();
    // An empty check function is skipped, and the html test ignores case.
    if (SameNameNoCase(root, "html") || (check && !check(root)))
        refuse();
}
