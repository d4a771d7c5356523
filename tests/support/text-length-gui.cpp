// "Velmo-Test Text Length": each time the host notifies its text, it sends the
// text's length (which the pin sends only when it changed).
#include "framework/gui-module-base.h"
#include "tests/support/text-length-table.h"

namespace velmo::test
{
namespace
{
class TextLengthGui final : public gmpi::RefCounted<SeGuiInvisibleBase>
{
public:
    TextLengthGui()
    {
        const gmpi::ModuleTable& table = textLengthTable;
        registerPin(table.pin(0), pinText, &TextLengthGui::onSetText);
        registerPin(table.pin(1), pinLength);
    }

private:
    void onSetText() { pinLength = static_cast<int32_t>(pinText.getValue().size()); }

    StringGuiPin pinText;
    MpGuiPin<int> pinLength;
};
}  // namespace

gmpi::IMpUnknown* createTextLengthGui()
{
    return gmpi::createModule<TextLengthGui>();
}

}  // namespace velmo::test
