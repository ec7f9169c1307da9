/*
 * Maps enumeration names from descriptions to values by their position in name tables: the name at
 * index i yields value i, so each table must follow its enum's order. Unknown names leave the
 * default the caller passes, which for data types is dtUnknown.
 */
#include "model/FieldEnums.h"

#include "base/Helpers.h"

namespace {
// The comparison ignores ASCII letter case; the first match wins, and value is untouched when none
// matches.
template <typename E, size_t N> bool FindName(const QString& name, const char* const (&names)[N], E& value)
{
    for (size_t i = 0; i < N; ++i) {
        if (SameTextAscii(name, QLatin1String(names[i]))) {
            value = E(i);
            return true;
        }
    }
    return false;
}

const char* const DataTypeNames[] = {"dtInteger", "dtString", "dtSmallInt", "dtLargeInt"};
const char* const FooterNames[] = {"fvtNon", "fvtSum", "fvtAvg", "fvtCount", "fvtFieldValue", "fvtStaticText"};
const char* const ControlNames[] = {"ctLabel", "ctEdit", "ctCombobox", "ctCheck", "ctMemo"};
} // namespace

TDataType DataTypeFromName(const QString& name)
{
    TDataType type = dtUnknown;
    FindName(name.trimmed(), DataTypeNames, type);
    return type;
}

QString DataTypeName(TDataType type)
{
    // dtUnknown (0xFF) lies above dtLargeInt, so it gives an empty string instead of indexing past
    // the table.
    return type <= dtLargeInt ? QLatin1String(DataTypeNames[type]) : QString();
}

TFooterValueType FooterFromName(const QString& name, TFooterValueType defaultValue)
{
    TFooterValueType value = defaultValue;
    FindName(name.trimmed(), FooterNames, value);
    return value;
}

TControlType ControlTypeFromName(const QString& name, TControlType defaultValue)
{
    TControlType value = defaultValue;
    FindName(name.trimmed(), ControlNames, value);
    return value;
}
