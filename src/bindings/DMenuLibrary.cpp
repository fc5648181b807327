// The DMENU library: the client's menu system. The server shows no menus;
// every entry answers with its fixed values.
#include "bindings/RendererCamera.h"
#include "bindings/ScriptStubs.h"

#include "engine/Engine.h"
#include "engine/Game.h"
#include "render/Renderer.h"
#include "script/Script.h"
#include "world/Camera.h"

namespace {

using namespace ScriptStub;

// Reads two texts and hands the first back.
int FirstText(lua_State* L)
{
    // It backs both SetBorderScroller and SetScrollerForBorder in the table below, and no menu
    // state is read or changed.
    Script script(L, 0);
    // A missing first argument falls back to the empty string, so the answer is a text even then.
    const char* first = script.GetString(1, "");
    // The second argument is read and its value dropped; it never affects the answer. Example: a
    // call with "list" and "bar" answers "list".
    script.GetString(2, "");
    // The text goes back onto the same Lua stack it was read from, as the one result that the
    // count below reports.
    script.PushString(first);
    return 1;
}

// Leaving for the level selection; without the game shown (false) the
// camera hides the game.
int SwitchToLevelSel(lua_State* L)
{
    // The two steps below run in this order, and each is independent: the game switch comes first,
    // the optional camera flag second, and the flag step still runs when the switch is skipped.
    Script script(L, 0);
    // Both the engine and its game must exist. Without either, the switch is skipped and the
    // script sees no error.
    if (gEngine && gEngine->game)
        gEngine->game->SwitchToLevelSel();
    // An absent first argument counts as true, so a bare SwitchToLevelSel() leaves the camera as
    // it is.
    bool showGame = script.GetBool(1, true);
    // Only an explicit false sets kHideGame. Passing true never clears a flag set by an earlier
    // call, because this entry only ever sets it to true.
    if (!showGame)
        SetRendererCameraFlag(Camera::kHideGame, true);
    // No results in either case.
    return 0;
}

} // namespace

// Each pair maps a name that scripts call to its C function, and the null pair at the end is the
// terminator a luaL_Reg list needs. Only three entries run code from this file: the two FirstText
// names and SwitchToLevelSel. All the others give fixed ScriptStub answers; for example,
// StartServer answers true, JoinDHTV false, and MapGetCurrLevel and GetSelectedServerPort 0.
const luaL_Reg gLibDMENU[] = {
    {"Activate", Nothing},
    {"Active", Bool<false>},
    {"Clear", Nothing},
    {"ClearScreen", Nothing},
    {"AddTextButton", Nothing},
    {"AddCheckbox", Nothing},
    {"AddTextButtonEx", Nothing},
    {"AddSlider", Nothing},
    {"AddKeyControl", Nothing},
    {"AddSimpleKeyConf", Nothing},
    {"AddScroller", Nothing},
    {"AddTextEdit", Nothing},
    {"AddSliderImage", Nothing},
    {"AddServerList", Nothing},
    {"AddPassword", Nothing},
    {"AddNumEdit", Nothing},
    {"AddList", Nothing},
    {"AddWeaponList", Nothing},
    {"AddMapTable", Nothing},
    {"AddNumRange", Nothing},
    {"AddLoadSave", Nothing},
    {"AddStaticText", Nothing},
    {"AddImageButton", Nothing},
    {"AddKeyList", Nothing},
    {"AddBorder", Nothing},
    {"AddTabGroup", Nothing},
    {"AddPlayerModel", Nothing},
    {"AddColorPicker", Nothing},
    {"AddCharPicker", Nothing},
    {"AddImageButtonEx", Nothing},
    {"SetItemText", Nothing},
    {"SetItemDesc", Nothing},
    {"SetItemPosition", Nothing},
    {"SetItemAction", Nothing},
    {"SetScrollerHeight", Nothing},
    {"SetItemFonts", Nothing},
    {"SetItemFontsTex", Nothing},
    {"SetItemExitMovie", Nothing},
    {"SetItemColors", Nothing},
    {"SetItemAlign", Nothing},
    {"SetItemWidth", Nothing},
    {"SetItemVisibility", Nothing},
    {"SetItemApplyRequired", Nothing},
    {"SetItemWarning", Nothing},
    {"SetButtonGlowAnim", Nothing},
    {"SetBorderSize", Nothing},
    {"SetItemSounds", Nothing},
    {"SetKeyItemIndex", Nothing},
    {"SetSliderFullWidth", Nothing},
    {"SetListMaxHeight", Nothing},
    {"SetListBorderWidth", Nothing},
    {"SetListSeparatorPos", Nothing},
    {"GetListSeparatorPos", Nothing},
    {"SetBorderScroller", FirstText},
    {"SetScrollerForBorder", FirstText},
    {"SetBorderColCount", Nothing},
    {"SetBorderColumn", Nothing},
    {"SetBorderHeader", Nothing},
    {"SetStaticTextRect", Nothing},
    {"AddImageToSlider", Nothing},
    {"AddItemToList", Nothing},
    {"AddSaveGameToList", Nothing},
    {"DisableItem", Nothing},
    {"EnableItem", Nothing},
    {"SetCheckboxValue", Nothing},
    {"IsItemChecked", Nothing},
    {"IsSliderFloat", Nothing},
    {"ClearList", Nothing},
    {"MoveListItemUp", Nothing},
    {"MoveListItemDown", Nothing},
    {"GetListItems", Nothing},
    {"GetNumRangeValue", Nothing},
    {"GetSliderValue", Nothing},
    {"GetImageButtonExValue", Nothing},
    {"GetTextEditValue", Words<"">},
    {"GetPrimaryKey", Nothing},
    {"GetAlternateKey", Nothing},
    {"GetSimpleKey", Nothing},
    {"RefreshServerList", Nothing},
    {"StopServerList", Nothing},
    {"ChangeTextButtonExValue", Nothing},
    {"SetBackground", Nothing},
    {"SetMenuWidth", Nothing},
    {"SetTopPosition", Nothing},
    {"SetMovieLoop", Nothing},
    {"SetItemsFadeLength", Nothing},
    {"SetItemsDrawShadow", Nothing},
    {"EnableItemBG", Nothing},
    {"SetShowItemsFrame", Nothing},
    {"FillMapTable", Nothing},
    {"AddMapToServer", Nothing},
    {"RemoveMapFromTable", Nothing},
    {"RemoveAllMapsFromServer", Nothing},
    {"UpdateMapTable", Nothing},
    {"GetSelectedMap", Nothing},
    {"GetMapsOnServer", Nothing},
    {"AddImageToButtonEx", Nothing},
    {"PlayMovie", Nothing},
    {"RunningInGame", Nothing},
    {"ShowMenu", Nothing},
    {"ReturnToGame", Nothing},
    {"AddServerToList", Nothing},
    {"GetSelectedServerIP", Nothing},
    {"GetSelectedServerPort", Numbers<0>},
    {"StartServer", Bool<true>},
    {"JoinServer", Nothing},
    {"JoinDHTV", Bool<false>},
    {"SwitchToMenu", Nothing},
    {"SwitchToMap", Nothing},
    {"SwitchToLevelSel", SwitchToLevelSel},
    {"ActivateMap", Nothing},
    {"SwitchToBoard", Nothing},
    {"MapReset", Nothing},
    {"AddLevelToMap", Nothing},
    {"MapNextLevel", Nothing},
    {"MapGetLevelCardCondition", Nothing},
    {"MapGetCurrLevelCardCondition", Nothing},
    {"MapGetCurrLevelName", Nothing},
    {"MapGetCurrLevelCardIndex", Nothing},
    {"MapGetCurrLevel", Numbers<0>},
    {"MapGetCurrChapter", Numbers<0>},
    {"MapSetCurrLevel", Nothing},
    {"ActivateLoadingScreen", Nothing},
    {"SetProgressIcon", Nothing},
    {"SetLoadingScreenOverall", Nothing},
    {"GetLoadingScreenOverall", Numbers<0>},
    {"LoadingProgress", Nothing},
    {"SetWaitTime", Nothing},
    {"ShowMouse", Nothing},
    {"PauseSounds", Nothing},
    {"ResumeSounds", Nothing},
    {"LaunchURL", Nothing},
    {"PlaySound", Nothing},
    {"StopSound", Nothing},
    {"ShowCredits", Nothing},
    {"GetSelectedSGSlot", Nil},
    {"SetAllowSave", Nothing},
    {"SetRegistryBonus1", Nothing},
    {"SetRegistryBonus2", Nothing},
    {"SetRegistryBonus3", Nothing},
    {"GetRegistryBonus1", Nothing},
    {"GetRegistryBonus2", Nothing},
    {"GetRegistryBonus3", Nothing},
    {"ResetRoomType", Nothing},
    {"GetTextColor", Nothing},
    {nullptr, nullptr},
};
