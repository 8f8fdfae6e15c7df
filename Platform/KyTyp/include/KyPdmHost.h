// The stand-in host's PDM documents and document tree, for tests and kyhost: what is in them, the
// classes made unknown, a locked tree, calls made to fail. Their calls are recorded with the
// host's others (KyTypHost.h). ResetHost empties them. Not for plug-in code.
#pragma once

#include <KyTypApi.h>

#include <string>
#include <vector>

namespace kytyp {

// The three host classes of KyPdm.h.
enum class PdmClass { Gateway, FileObject, DocTree };
// An unknown class: createObject answers REGDB_E_CLASSNOTREG for it.
KYTYP_API void SetPdmClassKnown(PdmClass which, bool known);

// The n-th call from now (1: the next one) of IFbvPdmGateway::OpenDocument or ::AddItem
// ("OpenDocument", "AddItem") answers -1; 0 clears. False for another name.
KYTYP_API bool FailPdmCall(const std::string& call, int n);

// An item of a PDM document (the document made when there is none), as an earlier export left it.
KYTYP_API void AddPdmItem(const std::u16string& document, const std::u16string& documentName,
                          const std::u16string& mark, const std::u16string& name);

// The PDM documents and their items, one a line, as kyhost prints them.
KYTYP_API std::vector<std::string> PdmLines();

// The tree: locked or not; an attribute definition it knows; its nodes under the root, one a line,
// as kyhost prints them (attributes with their flags).
KYTYP_API void SetDocTreeLocked(bool locked);
KYTYP_API void AddDocTreeAttribute(const std::u16string& name);
KYTYP_API std::vector<std::string> DocTreeLines();

} // namespace kytyp
