# The product identity that every deliverable shares.
set(TORVANEL_PRODUCT_NAME "Torvanel")
set(TORVANEL_COMPANY_NAME "Quillmar Audio")
set(TORVANEL_VERSION "0.9.0")
set(TORVANEL_MANUFACTURER_CODE "Qlmr")
set(TORVANEL_PLUGIN_CODE "Tvnl")
set(TORVANEL_VST3_CATEGORIES "Fx")
# Reverse-domain identifier under the maker's domain, ending in the lower-case product name.
set(TORVANEL_BUNDLE_ID "com.quillmaraudio.torvanel")
