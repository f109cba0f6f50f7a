/*
 * Holds the transcript editor's record rules and fixed choice lists. The two completeness tests
 * check a record's name and ID number, and the lists supply the editor's choices in display order.
 * PersonTypeIndexOf maps a stored person type back to a position in its list, and the photo
 * helpers pick the picture file the frame loads, looking at the file system only for the camera
 * photo. Every list is a function-local static built on its first call and returned by reference,
 * so the references stay valid for the program's life and every caller sees the same order.
 */
#include "app/TranscriptRecord.h"

#include <QFileInfo>

bool HasFullIdNumber(const TranscriptRecord& r) {
    // Counts QString characters only, so a 15-digit number fails and a 19-character entry passes.
    // What the characters are is not checked.
    return r.idNumber.size() >= 18;
}

bool IsComplete(const TranscriptRecord& r) {
    // Nothing is trimmed here, so a name made only of spaces is not empty and passes.
    return !r.name.isEmpty() && HasFullIdNumber(r);
}

namespace editor_lists {

// C++ builds a function-local static once, on the first call, even when several threads call at
// the same time; later calls return the same list.
const QStringList& PersonTypes() {
    // The positions matter: PersonTypeIndexOf returns indexes into this list and scans only its
    // first seven entries. Inserting or reordering entries changes what stored rows select.
    static const QStringList list{"嫌疑人",       "被告人", "罪犯",         "缓刑",     "管制",
                                  "暂予监外执行", "假释",   "刑满释放人员", "吸毒人员", "其他"};
    return list;
}

const QStringList& Sexes() {
    // DefaultPhotoPath compares a sex with the same literal text as entry 0, so the two must stay
    // alike.
    static const QStringList list{"男", "女"};
    return list;
}

const QStringList& Educations() {
    // Ordered from the highest level of schooling down to none.
    static const QStringList list{"博士", "硕士", "本科", "大专", "中专",
                                  "高中", "初中", "小学", "文盲"};
    return list;
}

const QStringList& Politicals() {
    // The entry the editor selects, 普通公民, stands last.
    static const QStringList list{"人大代表", "政协委员", "中共党员", "民主党派", "普通公民"};
    return list;
}

const QStringList& Nationalities() {
    // The entry the editor selects, 中国, is placed first, ahead of all the other names.
    static const QStringList list{"中国",
                                  "安道尔",
                                  "阿联酋",
                                  "阿富汗",
                                  "安提瓜和巴布达",
                                  "英属安圭拉",
                                  "阿尔巴尼亚",
                                  "亚美尼亚",
                                  "安哥拉",
                                  "阿根廷",
                                  "美属萨摩亚",
                                  "奥地利",
                                  "阿鲁巴",
                                  "奥兰群岛",
                                  "阿塞拜疆",
                                  "波黑",
                                  "巴巴多斯",
                                  "孟加拉国",
                                  "比利时",
                                  "布基纳法索",
                                  "保加利亚",
                                  "巴林",
                                  "布隆迪",
                                  "贝宁",
                                  "圣巴瑟米",
                                  "百慕大",
                                  "文莱",
                                  "玻利维亚",
                                  "荷兰加勒比区",
                                  "巴西",
                                  "巴哈马",
                                  "不丹",
                                  "布威岛",
                                  "博茨瓦纳",
                                  "白俄罗斯",
                                  "伯利兹",
                                  "加拿大",
                                  "瑞士",
                                  "智利",
                                  "喀麦隆",
                                  "哥伦比亚",
                                  "哥斯达黎加",
                                  "古巴",
                                  "佛得角",
                                  "圣诞岛",
                                  "塞浦路斯",
                                  "捷克",
                                  "德国",
                                  "吉布提",
                                  "丹麦",
                                  "多米尼克",
                                  "多米尼加",
                                  "阿尔及利亚",
                                  "厄瓜多尔",
                                  "爱沙尼亚",
                                  "埃及",
                                  "西撒哈拉",
                                  "厄立垂亚",
                                  "西班牙",
                                  "芬兰",
                                  "斐济",
                                  "密克罗尼西亚联邦",
                                  "法国",
                                  "加蓬",
                                  "格林纳达",
                                  "乔治亚",
                                  "法属圭亚那",
                                  "加纳",
                                  "格陵兰",
                                  "几内亚",
                                  "瓜德鲁普岛",
                                  "赤道几内亚",
                                  "希腊",
                                  "南乔治亚与南三明治群岛",
                                  "危地马拉",
                                  "圭亚那",
                                  "赫德及麦当劳群岛",
                                  "洪都拉斯",
                                  "克罗地亚",
                                  "海地",
                                  "匈牙利",
                                  "印尼",
                                  "爱尔兰",
                                  "以色列",
                                  "马恩岛",
                                  "印度",
                                  "伊拉克",
                                  "伊朗",
                                  "冰岛",
                                  "意大利",
                                  "泽西岛",
                                  "牙买加",
                                  "约旦",
                                  "日本",
                                  "柬埔寨",
                                  "基里巴斯",
                                  "科摩罗",
                                  "科威特",
                                  "开曼群岛",
                                  "黎巴嫩",
                                  "列支敦士登",
                                  "斯里兰卡",
                                  "利比里亚",
                                  "莱索托",
                                  "立陶宛",
                                  "卢森堡",
                                  "拉脱维亚",
                                  "利比亚",
                                  "摩洛哥",
                                  "马达加斯加",
                                  "马绍尔群岛",
                                  "马其顿",
                                  "马利",
                                  "缅甸",
                                  "法属马丁尼克",
                                  "毛里塔尼亚",
                                  "蒙塞拉特岛",
                                  "马耳他",
                                  "马尔代夫",
                                  "马拉维",
                                  "墨西哥",
                                  "马来西亚",
                                  "纳米比亚",
                                  "尼日",
                                  "尼日利亚",
                                  "尼加拉瓜",
                                  "荷兰",
                                  "挪威",
                                  "尼泊尔",
                                  "瑙鲁",
                                  "阿曼",
                                  "巴拿马",
                                  "秘鲁",
                                  "菲律宾",
                                  "巴基斯坦",
                                  "波兰",
                                  "波多黎各",
                                  "巴勒斯坦",
                                  "帕劳",
                                  "巴拉圭",
                                  "卡达",
                                  "留尼汪",
                                  "罗马尼亚",
                                  "塞尔维亚",
                                  "俄罗斯",
                                  "卢旺达",
                                  "塞舌尔",
                                  "苏丹",
                                  "瑞典",
                                  "新加坡",
                                  "斯洛文尼亚",
                                  "斯洛伐克",
                                  "索马里",
                                  "苏里南",
                                  "南苏丹",
                                  "圣多美普林西比",
                                  "萨尔瓦多",
                                  "叙利亚",
                                  "斯威士兰",
                                  "土克斯及开科斯群岛",
                                  "查德",
                                  "多哥",
                                  "泰国",
                                  "托克劳群岛",
                                  "东帝汶",
                                  "突尼斯",
                                  "东加",
                                  "土耳其",
                                  "吐瓦鲁",
                                  "坦桑尼亚",
                                  "乌克兰",
                                  "乌干达",
                                  "美国",
                                  "乌拉圭",
                                  "梵蒂冈",
                                  "委内瑞拉",
                                  "越南",
                                  "萨摩亚",
                                  "也门",
                                  "美亚特",
                                  "南非",
                                  "赞比亚",
                                  "津巴布韦",
                                  "刚果",
                                  "民主刚果",
                                  "莫桑比克",
                                  "根息岛",
                                  "冈比亚",
                                  "埃塞俄比亚",
                                  "瓦努阿图",
                                  "英国",
                                  "新西兰",
                                  "沙特阿拉伯",
                                  "老挝",
                                  "北朝鲜",
                                  "韩国",
                                  "葡萄牙",
                                  "吉尔吉斯",
                                  "哈萨克",
                                  "塔吉克",
                                  "土库曼",
                                  "乌兹别克",
                                  "圣基茨和尼维斯",
                                  "圣卢西亚",
                                  "毛里求斯",
                                  "科特迪瓦",
                                  "肯尼亚",
                                  "蒙古"};
    return list;
}

const QStringList& WorkYears() {
    // The last entry covers five years and more, so there is no separate entry for longer terms.
    static const QStringList list{"1年", "2年", "3年", "4年", "5年以上"};
    return list;
}

const QStringList& TextSizes() {
    // Chinese font size names, ordered from the smallest (小五) to the largest (初号). Each "小" size
    // sits just below the size with the same number.
    static const QStringList list{"小五", "五号", "小四", "四号", "小三", "三号",
                                  "小二", "二号", "小一", "一号", "小初", "初号"};
    return list;
}

} // namespace editor_lists

// Matching is by containment, not equality: a stored text with extra words around "罪犯" still
// selects 2. The first match in list order wins, so a text holding two kinds gets the lower index.
int PersonTypeIndexOf(const QString& stored) {
    // Only the first seven kinds are recognised in a stored row.
    for (int i = 0; i < 7; ++i)
        if (stored.contains(editor_lists::PersonTypes().at(i)))
            return i;
    // Returns -1 for an empty text, for a text naming only 刑满释放人员, 吸毒人员 or 其他, and for any unknown
    // kind. A caller has to handle -1 before using the result as an index.
    return -1;
}

QString DefaultPhotoPath(const QString& programDir, const QString& sex) {
    // An empty sex counts as male, so a record without a sex gets user1.png. "女" or any other text
    // gets user0.png.
    const bool male = sex.isEmpty() || sex == QStringLiteral("男");
    // programDir is joined as given, so "/opt/app" gives "/opt/app/image/user1.png". The picture's
    // existence is not checked.
    return programDir + (male ? "/image/user1.png" : "/image/user0.png");
}

QString ChoosePhotoPath(const QString& programDir, const TranscriptRecord& r,
                        const QString& cardPhotoPath) {
    // The path is built from the ID number and name as they stand: "12345" and "Li" give
    // "<dir>/视频照片/12345(Li).bmp". An empty field leaves its slot empty rather than skipping this
    // step.
    const QString camera = programDir + "/视频照片/" + r.idNumber + "(" + r.name + ").bmp";
    // The file system is checked on every call, so a camera photo saved after the editor opened is
    // found the next time a path is chosen.
    if (QFileInfo::exists(camera))
        return camera;
    // The card photo path is returned without checking that its file exists.
    if (!cardPhotoPath.isEmpty())
        return cardPhotoPath;
    // With neither photo, the choice falls to the record's sex, as DefaultPhotoPath decides it.
    return DefaultPhotoPath(programDir, r.sex);
}
