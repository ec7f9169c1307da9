#pragma once

#include "base/XMLDocument.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Loads a server answer that must be an XML document of one kind. An answer of another kind (an error page,
// text before or after the document, several documents, a document element that check refuses, an HTML page
// whatever its form) raises Exception naming the operation and quoting the answer's first line, instead of
// being read as an empty result.
void LoadServerDocument(TXMLDocument& doc, const QByteArray& answer, const QString& operation,
                        const std::function<bool(TXMLNode root)>& check);
