#include "logontask/TaskTemplate.h"

#include "win/Com.h"
#include "win/Handle.h"
#include "win/WinText.h"

#include <msxml2.h>
#include <shlwapi.h>

#include <algorithm>
#include <optional>

namespace {
// The document class of MSXML 6.0; mingw-w64 has no msxml6.h.
constexpr CLSID kDomDocument60 = {0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};

std::u16string ToText(BSTR text) { return text ? std::u16string(text, text + ::SysStringLen(text)) : std::u16string(); }

std::optional<std::u16string> ElementName(IXMLDOMNode* node)
{
    DOMNodeType type = NODE_INVALID;
    if (FAILED(node->get_nodeType(&type)) || type != NODE_ELEMENT) return std::nullopt;
    UniqueBstr name;
    if (FAILED(node->get_nodeName(name.put()))) return std::nullopt;
    return ToText(name.get());
}

// Calls `visit` for each element child of `node` in document order until it answers true.
template <typename Visit>
bool ForEachChildElement(IXMLDOMNode* node, Visit visit)
{
    UniqueCom<IXMLDOMNode> child;
    if (node->get_firstChild(child.put()) != S_OK) return false;
    while (child) {
        if (auto name = ElementName(child.get()); name && visit(child.get(), *name)) return true;
        UniqueCom<IXMLDOMNode> next;
        if (child.get()->get_nextSibling(next.put()) != S_OK) break;
        child = std::move(next);
    }
    return false;
}

UniqueCom<IXMLDOMNode> Keep(IXMLDOMNode* node)
{
    node->AddRef();
    return UniqueCom<IXMLDOMNode>(node);
}

// The first element, depth-first, whose names from the root are the path `wanted`; `names` holds
// the names of `node`'s ancestors.
UniqueCom<IXMLDOMNode> FindByPath(IXMLDOMNode* node, const std::u16string& name, std::vector<std::u16string>& names,
                                  std::u16string_view wanted)
{
    names.push_back(name);
    UniqueCom<IXMLDOMNode> found;
    if (ElementPathIs(wanted, names)) {
        found = Keep(node);
    } else {
        ForEachChildElement(node, [&](IXMLDOMNode* child, const std::u16string& childName) {
            found = FindByPath(child, childName, names, wanted);
            return static_cast<bool>(found);
        });
    }
    names.pop_back();
    return found;
}

UniqueCom<IXMLDOMNode> FindChild(IXMLDOMNode* parent, std::u16string_view wanted)
{
    UniqueCom<IXMLDOMNode> found;
    ForEachChildElement(parent, [&](IXMLDOMNode* child, const std::u16string& name) {
        if (SameElementName(name, wanted)) found = Keep(child);
        return static_cast<bool>(found);
    });
    return found;
}

UniqueCom<IXMLDOMDocument> LoadDocument(const std::wstring& file)
{
    UniqueCom<IXMLDOMDocument> document;
    if (FAILED(::CoCreateInstance(kDomDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                  reinterpret_cast<void**>(document.put()))))
        return {};
    document.get()->put_async(VARIANT_FALSE);
    document.get()->put_validateOnParse(VARIANT_FALSE);
    document.get()->put_resolveExternals(VARIANT_FALSE);
    // Blanks and line breaks between elements are kept, so that the rest of the file is written
    // back as it was.
    document.get()->put_preserveWhiteSpace(VARIANT_TRUE);
    // Read through a stream: a path handed to load() is taken as a URL, which breaks folder names
    // holding "#" or "%".
    UniqueCom<IStream> stream;
    if (FAILED(::SHCreateStreamOnFileEx(file.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE,
                                        nullptr, stream.put())))
        return {};
    VARIANT source;
    ::VariantInit(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = stream.get(); // lent for the call
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (document.get()->load(source, &loaded) != S_OK || loaded != VARIANT_TRUE) return {};
    return document;
}

// Writes beside the file first and then replaces it, so that a failure leaves the old one whole.
bool WriteUtf16File(const std::wstring& file, const std::u16string& text)
{
    const std::wstring temporary = file + L".tmp";
    {
        UniqueFile out(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr));
        if (!out) return false;
        std::u16string bytes = u"\uFEFF" + text; // UTF-16 LE: the code units as they lie in memory
        const auto* data = reinterpret_cast<const char*>(bytes.data());
        std::size_t left = bytes.size() * sizeof(char16_t);
        bool written = true;
        while (written && left > 0) {
            DWORD chunk = 0;
            written = ::WriteFile(out.get(), data, static_cast<DWORD>(std::min<std::size_t>(left, 1 << 20)), &chunk,
                                  nullptr) &&
                      chunk > 0;
            data += chunk;
            left -= chunk;
        }
        if (!written) {
            out.reset();
            ::DeleteFileW(temporary.c_str());
            return false;
        }
    }
    if (::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    ::DeleteFileW(temporary.c_str());
    return false;
}
} // namespace

bool RewriteTaskTemplate(const std::wstring& file, const std::vector<TTaskField>& fields)
{
    TComApartment apartment;
    const UniqueCom<IXMLDOMDocument> document = LoadDocument(file);
    if (!document) return false;
    UniqueCom<IXMLDOMElement> root;
    if (document.get()->get_documentElement(root.put()) != S_OK || !root) return false;
    const auto rootName = ElementName(root.get());
    if (!rootName) return false;

    // Every element first: the file changes only when all of them are there.
    std::vector<UniqueCom<IXMLDOMNode>> targets;
    for (const TTaskField& field : fields) {
        std::vector<std::u16string> names;
        const UniqueCom<IXMLDOMNode> parent = FindByPath(root.get(), *rootName, names, field.parentPath);
        UniqueCom<IXMLDOMNode> child = parent ? FindChild(parent.get(), field.child) : UniqueCom<IXMLDOMNode>();
        if (!child) return false;
        targets.push_back(std::move(child));
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const UniqueBstr text(::SysAllocStringLen(ToWide(fields[i].text).c_str(), static_cast<UINT>(fields[i].text.size())));
        if (!text || FAILED(targets[i].get()->put_text(text.get()))) return false;
    }
    UniqueBstr xml;
    if (FAILED(document.get()->get_xml(xml.put())) || !xml) return false;
    return WriteUtf16File(file, TaskFileText(ToText(xml.get())));
}
