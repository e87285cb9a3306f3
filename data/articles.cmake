# The sample issues' articles: every text of issue IX's source folder, data/ix/texts/NAME.txt
# (UTF-8), is scrambled by kelvarondis-tool encode into issue-ix/DAT/NAME.DAT and
# issue-viii/DAT/NAME.DAT; a text in data/viii/texts/NAME.txt takes the place of NAME.txt in
# the issue VIII sample. (kelvarondis-tool build makes the same files from the folders.)
set(KV_ARTICLE_NAMES
  ALANORI AQUARAK BAJVIVO BALLADA BEVEZ BOOK CYBER GAMES HIRD&ES HIRDETES HKK HORROR
  IJMCP JOHNNY KOVACS KRITIKA LANCEGUI LEVELEZ LOVAG1 LOVAG2 MODULOK MVITA1 MVITA2
  MVITA3 MVITA4 MVITA5 NEWSQUES ORSZEM PECSET SHARUN SHARUNER TORONY UTSOSZO UVEG VASAR
  VICCEK WANTED)
set(KV_ARTICLE_NAMES_VIII BEVEZ)
set(KV_ARTICLE_TEXTS ${KV_ARTICLE_NAMES})
list(TRANSFORM KV_ARTICLE_TEXTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ix/texts/)
list(TRANSFORM KV_ARTICLE_TEXTS APPEND .txt)
set(KV_ARTICLE_TEXTS_VIII ${KV_ARTICLE_NAMES_VIII})
list(TRANSFORM KV_ARTICLE_TEXTS_VIII PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/viii/texts/)
list(TRANSFORM KV_ARTICLE_TEXTS_VIII APPEND .txt)

set(KV_ARTICLE_OUTPUTS)

# kv_encode_article(<text> <issue directory>): one scrambled article file.
function(kv_encode_article text issue_dir)
  get_filename_component(name ${text} NAME_WE)
  set(out ${issue_dir}/DAT/${name}.DAT)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${issue_dir}/DAT
    COMMAND $<TARGET_FILE:kelvarondis-tool> encode ${text} ${out}
    DEPENDS ${text} kelvarondis-tool
    COMMENT "Scrambling ${name}.DAT for ${issue_dir}"
    VERBATIM)
  set(KV_ARTICLE_OUTPUTS ${KV_ARTICLE_OUTPUTS} ${out} PARENT_SCOPE)
endfunction()

set(KV_VIII_NAMES)
foreach(text ${KV_ARTICLE_TEXTS_VIII})
  get_filename_component(name ${text} NAME_WE)
  list(APPEND KV_VIII_NAMES ${name})
  kv_encode_article(${text} ${CMAKE_BINARY_DIR}/issue-viii)
endforeach()

foreach(text ${KV_ARTICLE_TEXTS})
  get_filename_component(name ${text} NAME_WE)
  kv_encode_article(${text} ${CMAKE_BINARY_DIR}/issue-ix)
  if(NOT name IN_LIST KV_VIII_NAMES)
    kv_encode_article(${text} ${CMAKE_BINARY_DIR}/issue-viii)
  endif()
endforeach()

add_custom_target(kv_sample_articles DEPENDS ${KV_ARTICLE_OUTPUTS})
add_dependencies(kv_sample_issues kv_sample_articles)
