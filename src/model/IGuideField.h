#pragma once

#include "base/XMLDocument.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

using TNameValueList = QVector<QPair<QString, QString>>;

// A read-only view of one guide item, taken when it was found: later edits of the element are not seen.
class IGuideField
{
public:
    virtual ~IGuideField() = default;
    // The item's attributes; one with an empty value is not listed.
    virtual const TNameValueList& GetValues() const = 0;
    virtual TXMLNode GetNode() const = 0;
    // The value of the attribute name (letter case ignored); "" when absent.
    virtual QString GetValue(const QString& name) const = 0;
};

using IGuideFieldPtr = std::shared_ptr<IGuideField>;
