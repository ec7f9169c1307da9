#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The fields of an "application/x-www-form-urlencoded" body: values percent-decoded ("+" is a blank) and read
// as windows-1251 bytes, the way the client sends them.
class TFormFields
{
public:
    explicit TFormFields(const QByteArray& body);
    // The first value of the field; "" when it is missing.
    QString Value(const QString& name) const;

private:
    QList<QPair<QString, QString>> m_fields;
};
