# A private fontconfig configuration naming only the fonts scripts/bootstrap installs, so text
# tests do not depend on the machine's other fonts. Sets QX_TEST_FONTS_CONF.
set(qx_test_font_dir ${CMAKE_BINARY_DIR}/test-fonts)
file(MAKE_DIRECTORY ${qx_test_font_dir})
foreach(font
        /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
        /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
        /usr/share/fonts/truetype/nanum/NanumGothic.ttf
        /usr/share/fonts/truetype/nanum/NanumGothicBold.ttf
        /usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf
        /usr/share/fonts/truetype/tlwg/Loma.ttf)
    if(NOT EXISTS ${font})
        message(FATAL_ERROR "${font} is missing: run scripts/bootstrap")
    endif()
    get_filename_component(name ${font} NAME)
    file(CREATE_LINK ${font} ${qx_test_font_dir}/${name} SYMBOLIC)
endforeach()
file(WRITE ${qx_test_font_dir}/fonts.conf
"<?xml version=\"1.0\"?>
<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">
<fontconfig>
  <dir>${qx_test_font_dir}</dir>
  <cachedir>${qx_test_font_dir}/cache</cachedir>
</fontconfig>
")
set(QX_TEST_FONTS_CONF ${qx_test_font_dir}/fonts.conf CACHE INTERNAL "")
set(QX_TEST_FONT_DIR ${qx_test_font_dir} CACHE INTERNAL "")
