/*
 * Checks how user data is read from text and written as XML. Decimal texts go through the
 * ReadDecimal functions and CSetting, and application settings are read back from the store that
 * SetSettingsStore installed. The document test compares exact XML, so a changed attribute order
 * or default fails it. The objects are reference counted: a new one starts with the test's
 * reference, given back with Release.
 */
#include <gtest/gtest.h>
#include <climits>
#include "app/DataStore.h"
#include "app/UserData.h"
#include "messaging/XMLElement.h"
#include "ui/AlphaImage.h"
#include "UserDataTestSupport.h"
#include "support/TempDir.h"

namespace
{

// Takes ownership of the element: its text is copied into the returned string before the delete,
// so a fresh ToXml() result can be passed straight in.
std::wstring XmlOf(CXMLElement* element)
{
    std::wstring text = W(element->GetXml());
    delete element;
    return text;
}

TEST(UserDataTest, DecimalTextReadsLikeTheServerWritesIt)
{
    struct Case { LPCTSTR text; int value; __int64 value64; BOOL flag; };
    // Reading skips leading blanks, takes a sign and digits and stops at the first other
    // character, so "+3kg" is 3 and "x2" is 0. The flag is TRUE for any value but zero: 4294967296
    // has 32 zero low bits, so a flag taken from a value cut to int would be FALSE.
    const Case cases[] = {
        { _T("42"), 42, 42, TRUE },
        { _T("  \t-7"), -7, -7, TRUE },
        { _T("+3kg"), 3, 3, TRUE },
        { _T("007"), 7, 7, TRUE },
        { _T("0"), 0, 0, FALSE },
        { _T("00"), 0, 0, FALSE },
        { _T("true"), 0, 0, FALSE },
        { _T("x2"), 0, 0, FALSE },
        { _T(""), 0, 0, FALSE },
        { _T("-"), 0, 0, FALSE },
        { NULL, 0, 0, FALSE },
        // Beyond the range: saturated, never wrapped into a small or negative number.
        { _T("2147483648"), INT_MAX, 2147483648LL, TRUE },
        { _T("-2147483649"), INT_MIN, -2147483649LL, TRUE },
        { _T("4294967296"), INT_MAX, 4294967296LL, TRUE },
        { _T("9223372036854775807"), INT_MAX, LLONG_MAX, TRUE },
        { _T("9223372036854775808"), INT_MAX, LLONG_MAX, TRUE },
        { _T("-9223372036854775808"), INT_MIN, LLONG_MIN, TRUE },
        { _T("99999999999999999999999"), INT_MAX, LLONG_MAX, TRUE },
        { _T("4102444800"), INT_MAX, 4102444800LL, TRUE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text != NULL ? c.text : _T("(null)"));
        EXPECT_EQ(c.value, ReadDecimalInt(c.text));
        EXPECT_EQ(c.value64, ReadDecimalInt64(c.text));
        EXPECT_EQ(c.flag, ReadDecimalFlag(c.text));
    }
}

TEST(UserDataTest, SettingValuesReadAsNumbersAndBooleans)
{
    // GetBool is stricter than ReadDecimalFlag: the number must be exactly 1, so "2" and "-1" are
    // FALSE, while "1.5" stops at the point, reads as 1 and is TRUE.
    struct Case { LPCTSTR value; int number; BOOL boolean; };
    const Case cases[] = {
        { _T("  2"), 2, FALSE },
        { _T("1"), 1, TRUE },
        { _T("0001"), 1, TRUE },
        { _T("true"), 0, FALSE },
        { _T("2"), 2, FALSE },
        { _T("-1"), -1, FALSE },
        { _T("1.5"), 1, TRUE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        CSetting* setting = new CSetting;
        setting->SetValue(c.value);
        EXPECT_EQ(c.number, setting->GetInt());
        EXPECT_EQ(c.boolean, setting->GetBool());
        setting->Release();
    }
}

TEST(UserDataTest, ApplicationSettingsComeFromTheInstalledStore)
{
    // With no store installed the getters answer 0 and FALSE; a store left behind by another test
    // would break this.
    EXPECT_EQ(0, GetGpsMode());
    EXPECT_FALSE(IsInspectionEnabled());

    // The store keeps its files in a folder of the test's own, not the program's.
    TempDir dir;
    CTestController controller;
    // Declared after the folder and the controller, so it is destroyed before both.
    CDataStore store(&controller);
    store.SetAppFolder(dir.Path().c_str());
    SetSettingsStore(&store);
    EXPECT_EQ(0, GetGpsMode());
    EXPECT_FALSE(IsInspectionEnabled());
    EXPECT_FALSE(IsDriverRouteEnabled());

    // " 2" reads as 2 and "01" as 1, which turns inspection on, while "true" reads as 0 and leaves
    // the driver route off.
    struct { LPCTSTR key; LPCTSTR value; } values[] = {
        { _T("gps_mode"), _T(" 2") }, { _T("inspection_enabled"), _T("01") },
        { _T("driver_route_enabled"), _T("true") }, { _T("GPS_MODE"), _T("1") },
    };
    for (auto& v : values)
    {
        CSetting* setting = new CSetting;
        setting->SetKey(v.key);
        setting->SetValue(v.value);
        store.AddSetting(setting);
        setting->Release();
    }
    // Keys are exact: "GPS_MODE" is another setting.
    EXPECT_EQ(2, GetGpsMode());
    EXPECT_TRUE(IsInspectionEnabled());
    EXPECT_FALSE(IsDriverRouteEnabled());
    // The installed pointer refers to a local object, so it must be cleared before the store goes
    // out of scope.
    SetSettingsStore(NULL);
    EXPECT_EQ(0, GetGpsMode());
}

TEST(UserDataTest, DocumentsCarryTheirAttributesInOrder)
{
    CEventCode* code = new CEventCode;
    code->SetId(_T("E1"));
    code->SetUs(TRUE);
    code->SetSpe(TRUE);
    code->SetIconPath(_T("e1.png"));
    CLocation* depot = new CLocation;
    depot->SetId(_T("L1"));
    depot->SetName(_T("Depot & Yard"));
    CLocation* custom = new CLocation;
    custom->SetName(CLocation::CustomName());
    code->AddLocation(depot);
    code->AddLocation(custom);
    // One reference is the test's and one the event code's; after the releases below the event
    // code alone keeps both locations.
    EXPECT_EQ(2, depot->GetRefCount());
    depot->Release();
    custom->Release();

    // Flags that were never set are written as 0, while texts that were never set, such as nm here
    // and the custom location's id, get no attribute.
    EXPECT_EQ(L"<ec id=\"E1\" us=\"1\" rw=\"0\" ip=\"e1.png\" ep=\"0\" spe=\"1\">"
              L"<lo id=\"L1\" nm=\"Depot &amp; Yard\"/><lo nm=\"_CUSTOM_\"/></ec>",
              XmlOf(code->ToXml()));
    EXPECT_TRUE(code->GetLocation(1)->IsCustom());
    EXPECT_EQ(NULL, code->GetLocation(2));
    // Without nm the lists show the id; the record keeps nm empty.
    EXPECT_EQ(L"E1", W(code->GetText()));
    code->SetName(_T("Delivery"));
    EXPECT_EQ(L"Delivery", W(code->GetText()));

    CEventStatus* status = new CEventStatus;
    status->SetEsiu(TRUE);
    CEventFieldValue* value = new CEventFieldValue;
    value->SetEfvt(_T("Damaged"));
    status->AddValue(value);
    value->Release();
    EXPECT_EQ(L"<es esiu=\"1\"><efv efvt=\"Damaged\"/></es>", XmlOf(status->ToXml()));
    EXPECT_EQ(L"Damaged", W(status->GetValue(0)->GetText()));

    CArticle* article = new CArticle;
    article->SetId(_T("A7"));
    // HasCount tells a count that was never set from one that was; the XML writes 0 for the
    // missing one.
    EXPECT_FALSE(article->HasCount());
    EXPECT_EQ(L"<article id=\"A7\" count=\"0\"/>", XmlOf(article->ToXml()));
    article->SetName(_T("Crate"));
    article->SetCount(3);
    CArticle* copy = article->Clone();
    EXPECT_NE(article, copy);
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_TRUE(copy->HasCount());
    EXPECT_EQ(L"<article id=\"A7\" name=\"Crate\" count=\"3\"/>", XmlOf(copy->ToXml()));

    CSetting* setting = new CSetting;
    setting->SetKey(_T("gps_mode"));
    // CPtrArray holds bare pointers and takes no references, so the objects must live until the
    // last conversion and are released one by one at the end.
    CPtrArray codes, articles, settings;
    codes.Add(code);
    articles.Add(article);
    articles.Add(copy);
    settings.Add(setting);
    EXPECT_EQ(L"<settings><setting key=\"gps_mode\"/></settings>", XmlOf(SettingsToXml(settings)));
    EXPECT_EQ(L"<articles><article id=\"A7\" name=\"Crate\" count=\"3\"/><article id=\"A7\" name=\"Crate\" count=\"3\"/></articles>",
              XmlOf(ArticlesToXml(articles)));
    std::wstring ecs = XmlOf(EventCodesToXml(codes));
    EXPECT_EQ(0u, ecs.find(L"<ecs><ec id=\"E1\" nm=\"Delivery\" us=\"1\""));
    CPtrArray none;
    EXPECT_EQ(L"<ecs/>", XmlOf(EventCodesToXml(none)));

    code->Release();
    status->Release();
    article->Release();
    copy->Release();
    setting->Release();
}

TEST(UserDataTest, EventCodeOwnsItsIconAndReleasesItsLocations)
{
    CLocation* location = new CLocation;
    CEventCode* code = new CEventCode;
    code->AddLocation(location);
    code->AddLocation(NULL);
    EXPECT_EQ(1, code->GetLocationCount());
    code->SetIcon(new CAlphaImage);
    code->SetIcon(new CAlphaImage);    // the first one is deleted, not leaked
    code->Release();
    // Back to the test's own reference: the event code gave up the one AddLocation took.
    EXPECT_EQ(1, location->GetRefCount());
    location->Release();
}

} // namespace
