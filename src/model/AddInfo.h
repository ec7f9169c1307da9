#pragma once

#include "base/XMLDocument.h"

#include <QString>

// One additional information item of a report: a caption line or a caption with an input box.
class TAddInfo
{
public:
    explicit TAddInfo(TXMLNode element);

    void SetValue(const QString& text);

    TXMLNode Node;
    QString Editor;
    bool Required = true;
    QString Title;
    QString ControlName;
    QString Value;
};
