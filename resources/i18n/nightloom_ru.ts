<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name></name>
    <message>
        <source>Nightloom version {} started in {} ms.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>I18n</name>
    <message>
        <source>sum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>busy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scanner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>of</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Visual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>starting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopping...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>running</source>
        <comment>gender m</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>running</source>
        <comment>gender f</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped</source>
        <comment>gender m</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stopped</source>
        <comment>gender f</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>paused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>web server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>stack size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scan folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>work folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>web folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Green level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blue level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color saturation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RGB balance active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Black clipping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Midtones level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>White clipping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Levels active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autostretch strength</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autostretch active</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
