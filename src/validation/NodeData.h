#pragma once

#include <QPair>
#include <QString>
#include <QVector>

enum TNodeType
{
    ntGroup = 0, // one rule of the report
    ntItem = 1,  // one failed check of that rule
};

// A note of an earlier period that the history offers for a failure without one. It is shown, never stored, until
// the user accepts it.
struct TNodeSuggestion
{
    QString Note;
    QString Period;            // "2026/1"
    bool ValuesDiffer = false; // the failure's values are not the ones the note explained then
    QString Then;              // the values then, as the arguments showed them

    bool Empty() const { return Note.trimmed().isEmpty(); }
};

// What one node of the validation tree carries. A group has only its node type, kind and display (the rule's
// title).
struct TNodeData
{
    TNodeType NodeType = ntItem;
    QString Kind;    // the rule element's name
    QString Display; // group: the title; item: the key values' texts joined with ", "
    QString IdKey;   // the key values' ids joined with "_"
    QString Name1, Title1;
    QString Name2, Title2;
    bool NoteByField1 = true;
    QString Value1, Value2;
    QString Note;
    // Written as attributes of the stored note: guide name=id per key value, then the repeaters' paramname=id.
    QVector<QPair<QString, QString>> Attributes;
    TNodeSuggestion Suggestion;

    // "title 1: value 1".
    QString Argument1() const { return Title1 + QStringLiteral(": ") + Value1; }
    // "title 2: value 2" when both are given, value 2 alone when only it is, else nothing.
    QString Argument2() const
    {
        if (!Title2.isEmpty() && !Value2.isEmpty())
            return Title2 + QStringLiteral(": ") + Value2;
        return Value2;
    }
    // The element name the note is stored under.
    QString NoteKey() const;
    // A note of spaces counts as none.
    bool HasNote() const { return !Note.trimmed().isEmpty(); }
    // An offer of the history stands while the item has no note of its own.
    bool HasSuggestion() const { return !HasNote() && !Suggestion.Empty(); }
};
