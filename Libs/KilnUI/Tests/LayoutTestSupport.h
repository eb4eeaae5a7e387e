#pragma once
// A UI manager set as the global one with a 1280x720 screen, layouts parsed from text, and
// the controls built from them destroyed at the end.
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace KilnUITest
{
class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KilnUI::ResetClassCachesForTests();
        m_Manager = std::make_unique<KilnUI::KilnUI_UIManager>();
        KilnUI::KilnUI_UIManager::SetGlobal(m_Manager.get());
        m_Manager->GetScreen().SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
    }
    void TearDown() override
    {
        for (KilnUI::ControlBase* control : m_Built)
            control->DestroyControl();
        m_Built.clear();
        m_Documents.clear();
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        m_Manager.reset();
        KilnUI::ResetClassCachesForTests();
    }

    // The root element of `xml`, kept while the test runs; invalid when it does not parse.
    XML::Element Parse(const std::string& xml)
    {
        auto holder = std::make_unique<Held>();
        holder->text.assign(xml.begin(), xml.end());
        holder->text.push_back('\0');
        XML::Element root;
        if (holder->document.Parse(holder->text.data()))
            holder->document.GetRootElement(root);
        m_Documents.push_back(std::move(holder));
        return root;
    }
    // Builds the root element of `xml` through the manager; destroyed at the end.
    KilnUI::ControlBase* Build(const std::string& xml)
    {
        const XML::Element root = Parse(xml);
        if (!root.IsValid())
            return nullptr;
        return Keep(m_Manager->BuildControl(root, nullptr));
    }
    KilnUI::ControlBase* Keep(KilnUI::ControlBase* control)
    {
        if (control)
            m_Built.push_back(control);
        return control;
    }
    // A control made by code, owned by its parent once attached.
    static KilnUI::ControlBase* Make(float w, float h, float x = 0, float y = 0)
    {
        KilnUI::ControlBase* control = KilnUI::ControlBase::Create();
        control->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
        control->SetSizeVal(w, h);
        control->SetOffsetVal(x, y);
        return control;
    }

    struct Held
    {
        std::vector<char> text;
        XMLSerialization::Document document;
    };
    std::unique_ptr<KilnUI::KilnUI_UIManager> m_Manager;
    std::vector<std::unique_ptr<Held>> m_Documents;
    std::vector<KilnUI::ControlBase*> m_Built;
};
} // namespace KilnUITest
