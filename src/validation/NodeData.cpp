/*
 * Builds a note's element name from the key ids and the name of the chosen field.
 */
#include "validation/NodeData.h"

#include "validation/NoteKey.h"

QString TNodeData::NoteKey() const
{
    return ::NoteKey(IdKey, NoteByField1 ? Name1 : Name2);
}
